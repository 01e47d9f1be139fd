#pragma once

// The builder tests' names for the GUI test kit's builder stand-ins.

#include "testkit/gui/GuiFromXml.h"

namespace buildertest
{
using FakePresetManager = testkit::gui::FakePresetManager;
using TestBuilder = testkit::gui::TestUIBuilder;
using Resources = testkit::gui::DescriptionFolder;
using testkit::gui::Items;
} // namespace buildertest
