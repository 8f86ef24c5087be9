// helpwrap.cpp: word wrapping of help panels.
#include "helpwrap.h"

#include <algorithm>

namespace host {

namespace {

// The longest start of `word` (at least one character) that is at most `room` wide.
size_t FittingPrefix(const std::string &word, long room, const HelpMeasure &measure) {
    size_t n = 1;
    while (n < word.size() && measure(std::string_view(word).substr(0, n + 1)) <= room)
        ++n;
    return n;
}

} // namespace

std::vector<HelpLine> WrapHelp(const HelpPanel &panel, long width, const HelpMeasure &measure) {
    std::vector<HelpLine> lines;
    const long space = measure(" ");
    for (const HelpParagraph &para : panel.paragraphs) {
        if (para.words.empty()) {
            lines.push_back({});
            continue;
        }
        // A paragraph indented past half the width starts at the left edge instead.
        long x0 = measure(std::string(para.indent, ' '));
        if (x0 > width / 2)
            x0 = 0;
        if (para.preformatted) {
            // As written: one line, never broken (the window cuts what does not fit).
            lines.push_back({{{x0, measure(para.words[0].text), para.words[0].text, -1}}});
            continue;
        }
        HelpLine line;
        long x = x0;
        auto place = [&](std::string text, int link, bool glued) {
            long cx = measure(text);
            const long gap = glued ? 0 : space;
            if (!line.pieces.empty() && x + gap + cx > width) {
                // A glued word takes the word it is written against along (when that word
                // is not the line's only one).
                HelpLine next;
                if (glued && line.pieces.size() > 1) {
                    next.pieces.push_back(std::move(line.pieces.back()));
                    line.pieces.pop_back();
                }
                lines.push_back(std::move(line));
                line = std::move(next);
                x = x0;
                if (!line.pieces.empty()) {
                    line.pieces[0].x = x0;
                    x = x0 + line.pieces[0].cx;
                }
            }
            if (!line.pieces.empty())
                x += gap;
            // Too wide for a line of its own: broken into pieces that fit.
            while (cx > width - x && text.size() > 1) {
                size_t n = FittingPrefix(text, width - x, measure);
                if (n >= text.size())
                    break;
                std::string head = text.substr(0, n);
                long hx = measure(head);
                line.pieces.push_back({x, hx, head, link});
                lines.push_back(std::move(line));
                line = {};
                x = x0;
                text.erase(0, n);
                cx = measure(text);
            }
            line.pieces.push_back({x, cx, text, link});
            x += cx;
        };
        for (const HelpWord &w : para.words)
            place(w.text, w.link, w.glued);
        lines.push_back(std::move(line));
    }
    return lines;
}

HelpPanel PlainTextPanel(std::string_view text) {
    HelpPanel panel;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find_first_of("\r\n", pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        HelpParagraph para;
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                ++i;
            if (i > start)
                para.words.push_back({std::string(line.substr(start, i - start)), -1, false});
        }
        panel.paragraphs.push_back(std::move(para));
        if (nl == std::string_view::npos)
            break;
        // CR LF is one line break.
        pos = nl + (text[nl] == '\r' && nl + 1 < text.size() && text[nl + 1] == '\n' ? 2 : 1);
    }
    return panel;
}

} // namespace host
