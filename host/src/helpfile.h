// helpfile.h: the help library reader. A help library is a text file of panels; each panel
// starts with a line ":panel NNNN Title of the panel" and runs to the next such line. In a
// panel's text, [[NNNN|words]] is a link: the words are shown, and following them shows panel
// NNNN of the same library.
#pragma once

#include <string>
#include <vector>

namespace host {

enum class HelpLookup { Found, NoFile, NoPanel };

// Finds panel `panel` in the library `path` and returns its title (trailing blanks and CR
// removed).
HelpLookup FindHelpPanel(const std::string &path, unsigned long panel, std::string &title);

struct HelpLink {
    unsigned long panel = 0;
    std::string text;
};

// A word of a panel's text; `link` indexes HelpPanel::links, -1 for plain text.
struct HelpWord {
    std::string text;
    int link = -1;
    bool glued = false; // follows the word before without a blank ("link," or "(link")
};

// A paragraph: source lines of one indentation joined; blank lines give empty paragraphs.
// The lines between a ":xmp" line and an ":exmp" line (an example, such as a script) are
// preformatted: each one a paragraph of one word, its text as written after its indentation.
struct HelpParagraph {
    size_t indent = 0; // leading blanks of its first line
    std::vector<HelpWord> words;
    bool preformatted = false;
};

struct HelpPanel {
    unsigned long number = 0;
    std::string title;
    std::vector<HelpParagraph> paragraphs;
    std::vector<HelpLink> links; // in the order they appear
};

// Reads panel `panel` of the library `path` with its text. A malformed link ("[[" without a
// panel number, "|" or "]]") stays plain text.
HelpLookup ReadHelpPanel(const std::string &path, unsigned long panel, HelpPanel &out);

// The text of a panel (the lines after its :panel line) split into paragraphs and links.
void ParseHelpText(const std::string &text, HelpPanel &out);

} // namespace host
