/*
 * Builds popup descriptions as XML text that a test joins with its other elements and hands to the
 * GUI builder, as the MIDI toolbar tests append the message popup to their toolbar. Each root
 * starts with visible="0", so the popup stays hidden until something shows it. Child titles are
 * mostly the popup's name plus a suffix, and tests find the parts by these titles, so changing a
 * suffix here breaks those lookups. Names and attributes are pasted in unescaped and must already
 * be valid inside XML.
 */
#pragma once

// The shared popups of the product GUI, for tests: the "MessagePopup" element (title, icon, message,
// separator, check box, three buttons and the details box, named after the popup) and the "TextInputPopup"
// element (title, message, text entry, "Ok" and "Cancel"), and a "ProgressBarPopup" element (title, message,
// a status bar nested one level down, one button).

#include <string>

namespace testfixtures
{
// The attributes text lands inside the root tag after visible="0", so it must be written as
// name="value" pairs and must not repeat title, x, y, w, h or visible, which XML forbids.
inline std::string MessagePopupElement(const std::string& name = "MessagePopup", const std::string& attributes = {})
{
    // With the name "Ask" the title part becomes "Ask Title" and the first button "Ask Buttons 1",
    // but the details box is joined with underscores, as "Ask_Message_Details". The check box and
    // its text sit inside the container, with positions relative to it.
    return R"(<message-popup title=")" + name + R"(" x="0" y="0" w="240" h="150" visible="0" )" + attributes + R"(>
  <smartcomponent title=")" +
           name + R"( Title" x="10" y="5" w="220" h="20"/>
  <smartcomponent title=")" +
           name + R"( Title Icon" x="10" y="5" w="20" h="20"/>
  <smartcomponent title=")" +
           name + R"( Separator" x="10" y="28" w="220" h="1"/>
  <smartcomponent title=")" +
           name + R"( Message" x="10" y="35" w="220" h="40"/>
  <textbox title=")" +
           name + R"(_Message_Details" x="10" y="78" w="220" h="20"/>
  <smartcomponent title=")" +
           name + R"( Checkbox Container" x="10" y="100" w="220" h="16">
    <ibutton title=")" +
           name + R"( Checkbox" x="0" y="0" w="16" h="16"/>
    <smartcomponent title=")" +
           name + R"( Checkbox Text" x="20" y="0" w="200" h="16"/>
  </smartcomponent>
  <ibutton title=")" +
           name + R"( Buttons 1" x="10" y="120" w="60" h="20"/>
  <ibutton title=")" +
           name + R"( Buttons 2" x="90" y="120" w="60" h="20"/>
  <ibutton title=")" +
           name + R"( Buttons 3" x="170" y="120" w="60" h="20"/>
</message-popup>)";
}

inline std::string TextInputPopupElement(const std::string& name = "TextInputPopup", const std::string& attributes = {})
{
    // The text entry keeps the title "TextInputPopup Text Entry" whatever name is passed: with
    // "Rename" the buttons become "Rename Buttons 1" and "Rename Buttons 2" while the entry's
    // title stays the same.
    return R"(<text-input-popup title=")" + name + R"(" x="0" y="0" w="240" h="120" visible="0" )" + attributes + R"(>
  <smartcomponent title=")" +
           name + R"( Title" x="10" y="5" w="220" h="20"/>
  <smartcomponent title=")" +
           name + R"( Message" x="10" y="30" w="220" h="20"/>
  <textbox title="TextInputPopup Text Entry" x="10" y="55" w="220" h="24" editable="1"/>
  <ibutton title=")" +
           name + R"( Buttons 1" x="10" y="90" w="60" h="20"/>
  <ibutton title=")" +
           name + R"( Buttons 2" x="90" y="90" w="60" h="20"/>
</text-input-popup>)";
}

inline std::string ProgressBarPopupElement(const std::string& name = "ProgressBarPopup", bool withBar = true)
{
    // Without the bar the surrounding "Frame" goes too, and the other parts keep their places.
    return R"(<progressbar-popup title=")" + name + R"(" x="0" y="0" w="240" h="120" visible="0">
  <smartcomponent title=")" +
           name + R"( Title" x="10" y="5" w="220" h="20"/>
  <smartcomponent title=")" +
           name + R"( Message" x="10" y="30" w="220" h="20"/>
  )" +
           (withBar ? R"(<smartcomponent title="Frame" x="10" y="55" w="220" h="12"><statusbar title=")" + name +
                          R"( ProgressBar" x="0" y="0" w="220" h="12"/></smartcomponent>)"
                    : std::string()) +
           R"(
  <ibutton title=")" +
           name + R"( Buttons 1" x="10" y="90" w="60" h="20"/>
</progressbar-popup>)";
}
// The "TextInputPopup" element with a "TextInputPopup Title Icon" label beside its title.
inline std::string TextInputPopupWithIconElement()
{
    // The title is 200 wide here instead of 220, so it ends at x 210 where the icon begins, and
    // the icon ends at 230 like the rows below.
    return R"(<text-input-popup title="TextInputPopup" x="0" y="0" w="240" h="120" visible="0">
  <smartcomponent title="TextInputPopup Title" x="10" y="5" w="200" h="20"/>
  <smartcomponent title="TextInputPopup Title Icon" x="210" y="5" w="20" h="20"/>
  <smartcomponent title="TextInputPopup Message" x="10" y="30" w="220" h="20"/>
  <textbox title="TextInputPopup Text Entry" x="10" y="55" w="220" h="24" editable="1"/>
  <ibutton title="TextInputPopup Buttons 1" x="10" y="90" w="60" h="20"/>
  <ibutton title="TextInputPopup Buttons 2" x="90" y="90" w="60" h="20"/>
</text-input-popup>)";
}
} // namespace testfixtures
