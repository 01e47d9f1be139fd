# Rewrites include paths of wrapperlib headers that moved to their new folders:
#   git grep -lz -e wrapperlib/src -e testkit/gui -e tools/assets -- '*.h' '*.cpp' | xargs -0 sed -i -f tools/checks/moved_headers_wrapperlib.sed
s#wrapperlib/src/VST3/HostFamily\.h#wrapperlib/src/Common/HostFamily.h#g
s#wrapperlib/src/VST3/ReservedParamIds\.h#wrapperlib/src/Common/ReservedParamIds.h#g
s#wrapperlib/src/VST3/PresetManagerLink\.h#wrapperlib/src/Common/PresetManagerLink.h#g
s#wrapperlib/src/VelmoraProcessor/SpscRing\.h#wrapperlib/src/Common/SpscRing.h#g
s#wrapperlib/src/Macros/ParamSelector\.h#wrapperlib/src/GUI/ParamSelector.h#g
s#wrapperlib/src/Macros/MacroContentPanel\.h#wrapperlib/src/GUI/MacroContentPanel.h#g
s#wrapperlib/src/Console/ControllerConsole\.h#wrapperlib/src/VST3/ControllerConsole.h#g
s#tools/assets/ImageStrip\.h#jucevelmoralib/src/graphics/FilmstripWriter.h#g
s#wrapperlib/src/Console/#wrapperlib/src/Remote/#g
s#wrapperlib/src/VST3/IParamLookup\.h#wrapperlib/src/Common/IParamLookup.h#g
