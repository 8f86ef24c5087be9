// helpwrap.h: a help panel's text laid out in lines of a given width, in pels, as a measuring
// function says how wide a text is.
#pragma once

#include "helpfile.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A word placed on a line: x from the line's left edge, its width, the link it belongs to.
struct HelpPiece {
    long x = 0;
    long cx = 0;
    std::string text;
    int link = -1;
};

struct HelpLine {
    std::vector<HelpPiece> pieces;
};

using HelpMeasure = std::function<long(std::string_view)>;

// Words go on a line while they fit, one blank apart (none before a glued word); a paragraph's
// lines all start at its indentation. A word wider than the whole width is broken where it
// must. A preformatted paragraph is one line as written, however wide.
std::vector<HelpLine> WrapHelp(const HelpPanel &panel, long width, const HelpMeasure &measure);

// A plain text (a tooltip's) as a panel: every line of it a paragraph of its own, no links.
HelpPanel PlainTextPanel(std::string_view text);

} // namespace host
