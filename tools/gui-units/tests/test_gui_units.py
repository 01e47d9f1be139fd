"""The GUI units converter: what it multiplies, what it leaves, and that the rest of a file stays byte for byte."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gui_units  # noqa: E402

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui_units.py")


def convert(text, factor=2):
    return gui_units.Converter(factor).convert_text(text)


def in_components(element):
    return '<rootnode>\n  <components x="0" y="0" w="100" h="50">\n    ' + element + '\n  </components>\n</rootnode>\n'


class Values(unittest.TestCase):
    def test_lengths_numbers_keywords_and_expressions(self):
        cases = [
            ("14", "28"), ("10.5", "21"), ("0.25", "0.5"), ("-3", "-6"), (" 7 ", "14"),
            ("scale", "scale"), ("c", "c"), ("", ""),
            ("97+(i-1)*63", "2*(97+(i-1)*63)"),
            ("${LEFT}+4", "2*(${LEFT}+4)"),
            ("KNOB_W", "2*(KNOB_W)"),
            # Layout variables already hold new units: they are divided back inside the wrapper.
            ("FILL-10", "2*((FILL/2)-10)"),
            ("PXE+PW/4", "2*((PXE/2)+(PW/2)/4)"),
            ("THIS_W*0.5", "2*((THIS_W/2)*0.5)"),
            # A name that merely contains one is not a layout variable.
            ("PWIDTH", "2*(PWIDTH)"),
        ]
        for before, after in cases:
            with self.subTest(before=before):
                self.assertEqual(gui_units.scale_value(before, 2), after)

    def test_a_factor_other_than_two(self):
        self.assertEqual(gui_units.scale_value("10", 1.5), "15")
        self.assertEqual(gui_units.scale_value("x0+1", 1.5), "1.5*(x0+1)")

    def test_comma_lists_keep_their_centring_words(self):
        self.assertEqual(gui_units.scale_list("c,4,10,FILL", 2), "c,8,20,2*((FILL/2))")


class Files(unittest.TestCase):
    def test_scaled_attributes_of_components_styles_and_shared_components(self):
        source = (
            '<?xml version="1.0" encoding="utf-8"?>\n'
            '<!-- x="1" in a comment stays -->\n'
            '<rootnode syntax_version="2">\n'
            '  <predefined-styles>\n'
            '    <predefined-style title="S" text-fontsize="13" rounded-corners-size="4" text-color="#FF102030"/>\n'
            '  </predefined-styles>\n'
            '  <sharedcomponents><messagemanager parent="T" x="0" y="0" w="10" h="10" show-description="2"/>'
            '</sharedcomponents>\n'
            '  <components x="0" y="0" w="1200" h="760">\n'
            '    <label title="L" x="40" y="24"\n'
            '           w="400" h=\'48\' text="ZORVEK 3 x=&quot;5&quot;" text-fontsize="36" text-x="4" steps-count="16"/>\n'
            '    <for src="i" from="1" to="16"><ibutton title="B${i}" x="97+(i-1)*63" y="2" w="20" h="20"/></for>\n'
            '    <source-editor-with-matrix title="E" x="0" y="0" w="9" h="9" knob-size="44" nb-src="3" margin="6"/>\n'
            '    <midiassignmentresultlist title="M" x="0" y="0" w="9" h="9" row-height="16" slider-margin="2"/>\n'
            '  </components>\n'
            '</rootnode>\n'
        )
        expected = (
            '<?xml version="1.0" encoding="utf-8"?>\n'
            '<!-- x="1" in a comment stays -->\n'
            '<rootnode syntax_version="2">\n'
            '  <predefined-styles>\n'
            '    <predefined-style title="S" text-fontsize="26" rounded-corners-size="8" text-color="#FF102030"/>\n'
            '  </predefined-styles>\n'
            '  <sharedcomponents><messagemanager parent="T" x="0" y="0" w="20" h="20" show-description="2"/>'
            '</sharedcomponents>\n'
            '  <components x="0" y="0" w="2400" h="1520">\n'
            '    <label title="L" x="80" y="48"\n'
            '           w="800" h=\'96\' text="ZORVEK 3 x=&quot;5&quot;" text-fontsize="72" text-x="8" steps-count="16"/>\n'
            '    <for src="i" from="1" to="16"><ibutton title="B${i}" x="2*(97+(i-1)*63)" y="4" w="40" h="40"/></for>\n'
            '    <source-editor-with-matrix title="E" x="0" y="0" w="18" h="18" knob-size="88" nb-src="3" margin="12"/>\n'
            '    <midiassignmentresultlist title="M" x="0" y="0" w="18" h="18" row-height="32" slider-margin="2"/>\n'
            '  </components>\n'
            '</rootnode>\n'
        )
        self.assertEqual(convert(source), expected)

    def test_resolutions_constants_and_the_look_and_feel_keep_their_values_but_the_default_font(self):
        source = (
            '<rootnode>\n'
            '  <constants><double name="W" value="72"/><string name="x" value="3"/></constants>\n'
            '  <resolutions><r name="100%" path="200%" w="1200" h="760"/></resolutions>\n'
            '  <lookandfeel>\n'
            '    <constants name="popupmenu-item-height" value="26"/>\n'
            '    <constants name="combo-txt-padding" value="8"/>\n'
            '    <colour name="combobox-text" value="#FFE8E2D0"/>\n'
            '  </lookandfeel>\n'
            '</rootnode>\n'
        )
        expected = source.replace('"popupmenu-item-height" value="26"', '"popupmenu-item-height" value="52"')
        self.assertEqual(convert(source), expected)

    def test_a_file_without_lengths_is_left_byte_for_byte(self):
        source = '<rootnode>\r\n\t<category title="Getting Started"/>\r\n\t<screen cond="next" title="A">' \
                 '<body text="x" style="body"/></screen>\r\n</rootnode>'
        self.assertEqual(convert(source), source)

    def test_the_command_rewrites_each_file_in_place(self):
        with tempfile.TemporaryDirectory() as folder:
            one = os.path.join(folder, "one.xml")
            two = os.path.join(folder, "two.xml")
            with open(one, "w", encoding="utf-8") as f:
                f.write(in_components('<label title="A" x="1" y="2" w="3" h="4"/>'))
            with open(two, "w", encoding="utf-8") as f:
                f.write('<rootnode/>\n')
            run = subprocess.run([sys.executable, SCRIPT, "--factor", "2", one, two], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(run.stdout, "converted " + one + "\n")
            with open(one, encoding="utf-8") as f:
                self.assertEqual(f.read(), in_components('<label title="A" x="2" y="4" w="6" h="8"/>')
                                 .replace('w="100" h="50"', 'w="200" h="100"'))

    def test_elements_that_take_a_defaulted_length_are_named(self):
        converter = gui_units.Converter(2)
        converter.convert_text(in_components(
            '<label title="A" x="1" y="2" w="3" h="4"/>\n'
            '    <label title="B" x="1" y="2" w="3" h="4" text-fontsize="14"/>\n'
            '    <label title="C" x="1" y="2" w="3" h="4" predefined-style="S"/>\n'
            '    <zoomablecomponent title="Z" x="1" y="2" w="3" h="4"/>\n'
            '    <smartcomponent title="P" x="1" y="2" w="3" h="4"/>'))
        self.assertEqual(converter.notes, [(3, '<label title="A"> has no text-fontsize'),
                                           (6, '<zoomablecomponent title="Z"> has no scrollbar-width')])

    def test_the_command_refuses_a_missing_file_and_a_bad_factor(self):
        for arguments in (["--factor", "2", "/nonexistent/gui.xml"], ["--factor", "0", SCRIPT]):
            with self.subTest(arguments=arguments):
                run = subprocess.run([sys.executable, SCRIPT] + arguments, capture_output=True, text=True)
                self.assertEqual(run.returncode, 2)
                self.assertIn("gui_units.py:", run.stderr)


if __name__ == "__main__":
    unittest.main()
