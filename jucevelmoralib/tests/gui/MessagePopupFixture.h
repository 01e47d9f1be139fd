#pragma once

// The shared "MessagePopup" element of the product GUI, for tests: title, icon, message, separator, check box,
// three buttons and the details box, named after the popup.

#include <string>

namespace testfixtures
{
inline std::string MessagePopupElement(const std::string& name = "MessagePopup", const std::string& attributes = {})
{
    return R"(<message-popup title=")" + name + R"(" x="0" y="0" w="240" h="150" visible="0" )" + attributes + R"(>
  <smartcomponent title=")" + name + R"( Title" x="10" y="5" w="220" h="20"/>
  <smartcomponent title=")" + name + R"( Title Icon" x="10" y="5" w="20" h="20"/>
  <smartcomponent title=")" + name + R"( Separator" x="10" y="28" w="220" h="1"/>
  <smartcomponent title=")" + name + R"( Message" x="10" y="35" w="220" h="40"/>
  <textbox title=")" + name + R"(_Message_Details" x="10" y="78" w="220" h="20"/>
  <smartcomponent title=")" + name + R"( Checkbox Container" x="10" y="100" w="220" h="16">
    <ibutton title=")" + name + R"( Checkbox" x="0" y="0" w="16" h="16"/>
    <smartcomponent title=")" + name + R"( Checkbox Text" x="20" y="0" w="200" h="16"/>
  </smartcomponent>
  <ibutton title=")" + name + R"( Buttons 1" x="10" y="120" w="60" h="20"/>
  <ibutton title=")" + name + R"( Buttons 2" x="90" y="120" w="60" h="20"/>
  <ibutton title=")" + name + R"( Buttons 3" x="170" y="120" w="60" h="20"/>
</message-popup>)";
}
} // namespace testfixtures
