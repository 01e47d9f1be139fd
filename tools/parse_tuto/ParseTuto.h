#pragma once

// The offline tutorial parser: turns a tutorial source text into tutorial files.
//
// Source lines (blank lines are skipped):
//   "=== name"            starts a tutorial file called name + ".xml" (the name made safe as a file name)
//   "category: title"     the tutorial's category
//   "--- title"           starts a screen
//   "preset: path"        the screen's preset
//   "components: a;b"     the components the screen names
//   "zone: x y w h [id]"  a focus rectangle of the screen
//   "tooltip: id | text"  a tooltip of the screen
//   "image: path"         an image block of the screen
//   "# text"              a header text block
//   any other line        a body text block

#include <ostream>
#include <string>
#include <vector>

namespace parse_tuto
{
struct TutorialFile
{
    std::string fileName; // with ".xml"
    std::string text;     // the printed document
};

// The tutorial files of a source, in source order; files without a screen are left out. A line that cannot be
// read is reported on warnings with its number and skipped.
std::vector<TutorialFile> ConvertSource(const std::string& source, std::ostream& warnings);

// The program: "-id ID -o FOLDER -token FILE" exactly, ID of 1 to 150 letters, digits, '_' or '-'. Reads
// "sources/" + ID + ".txt" in the parser folder (the token file is not opened) and writes each tutorial file
// atomically into FOLDER. Answers 0 when at least one file was written, 1 when none, 2 for wrong arguments and
// 3 when the source cannot be read.
int Run(const std::vector<std::string>& arguments, const std::string& parserFolder, std::ostream& messages);
} // namespace parse_tuto
