// dialog.cpp: control keywords with their classes and default styles, and the PM binary
// layout of a dialog template (DLGTEMPLATE, DLGTITEMs, strings, presentation parameters,
// control data).
#include "rc.h"

#include <os2/resources.h>

#include <array>
#include <cstring>

namespace kymorc {
namespace {

// Window, static, button, entry-field and MLE style bits used by the default styles.
constexpr std::uint32_t WS_VISIBLE = 0x80000000u;
constexpr std::uint32_t WS_GROUP = 0x00010000u;
constexpr std::uint32_t WS_TABSTOP = 0x00020000u;
constexpr std::uint32_t SS_TEXT = 0x0001, SS_GROUPBOX = 0x0002, SS_ICON = 0x0003;
// Zero-valued bits such as DT_LEFT change nothing when OR-ed in; they spell out the alignment in
// the table below.
constexpr std::uint32_t DT_LEFT = 0x0000, DT_TOP = 0x0000, DT_CENTER = 0x0100, DT_RIGHT = 0x0200;
constexpr std::uint32_t BS_PUSHBUTTON = 0, BS_CHECKBOX = 1, BS_AUTOCHECKBOX = 2;
constexpr std::uint32_t BS_RADIOBUTTON = 3, BS_AUTORADIOBUTTON = 4, BS_DEFAULT = 0x0400;
constexpr std::uint32_t ES_LEFT = 0, MLS_BORDER = 0x0002, CBS_SIMPLE = 0x0001;

// These numbers go into the template itself, in place of a class name's offset. None may be 0,
// because predefinedClassByName returns 0 for an unknown name.
enum : std::uint16_t {
    kFrame = 1,
    kComboBox = 2,
    kButton = 3,
    kMenu = 4,
    kStatic = 5,
    kEntryField = 6,
    kListBox = 7,
    kScrollBar = 8,
    kTitleBar = 9,
    kMle = 10,
    kSpinButton = 32,
    kContainer = 37,
    kSlider = 38,
    kValueSet = 39,
    kNotebook = 40
};

// The given style of a keyword statement is OR-ed into these (NOT removes bits).
const std::array<ControlKeyword, 17> kKeywords{{
    {"LTEXT", kStatic, SS_TEXT | DT_LEFT | DT_TOP | WS_GROUP | WS_VISIBLE, true},
    {"RTEXT", kStatic, SS_TEXT | DT_RIGHT | DT_TOP | WS_GROUP | WS_VISIBLE, true},
    {"CTEXT", kStatic, SS_TEXT | DT_CENTER | DT_TOP | WS_GROUP | WS_VISIBLE, true},
    {"GROUPBOX", kStatic, SS_GROUPBOX | WS_GROUP | WS_VISIBLE, true},
    {"ICON", kStatic, SS_ICON | WS_VISIBLE, true},
    {"PUSHBUTTON", kButton, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, true},
    {"DEFPUSHBUTTON", kButton, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, true},
    {"CHECKBOX", kButton, BS_CHECKBOX | WS_TABSTOP | WS_VISIBLE, true},
    {"AUTOCHECKBOX", kButton, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, true},
    {"RADIOBUTTON", kButton, BS_RADIOBUTTON | WS_TABSTOP | WS_VISIBLE, true},
    {"AUTORADIOBUTTON", kButton, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE, true},
    {"ENTRYFIELD", kEntryField, ES_LEFT | WS_TABSTOP | WS_VISIBLE, true},
    {"EDITTEXT", kEntryField, ES_LEFT | WS_TABSTOP | WS_VISIBLE, true},
    {"MLE", kMle, MLS_BORDER | WS_TABSTOP | WS_VISIBLE, true},
    {"COMBOBOX", kComboBox, CBS_SIMPLE | WS_TABSTOP | WS_VISIBLE, true},
    {"LISTBOX", kListBox, WS_TABSTOP | WS_VISIBLE, false},
    {"CONTAINER", kContainer, WS_TABSTOP | WS_VISIBLE, false},
}};

// Pairs a WC_ name with its number. The lookup is linear, so the order of the table has no effect.
struct ClassName {
    const char *name;
    std::uint16_t number;
};
const std::array<ClassName, 15> kClasses{{
    {"WC_FRAME", kFrame},
    {"WC_COMBOBOX", kComboBox},
    {"WC_BUTTON", kButton},
    {"WC_MENU", kMenu},
    {"WC_STATIC", kStatic},
    {"WC_ENTRYFIELD", kEntryField},
    {"WC_LISTBOX", kListBox},
    {"WC_SCROLLBAR", kScrollBar},
    {"WC_TITLEBAR", kTitleBar},
    {"WC_MLE", kMle},
    {"WC_SPINBUTTON", kSpinButton},
    {"WC_CONTAINER", kContainer},
    {"WC_SLIDER", kSlider},
    {"WC_VALUESET", kValueSet},
    {"WC_NOTEBOOK", kNotebook},
}};

// Folds ASCII letters alone and so does not depend on the locale; bytes outside a to z must match
// exactly.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// Keeps the low 16 bits of v and drops the rest without notice, so callers have to check the range
// of sizes and offsets themselves. Both bytes must already exist in b.
void put16(Bytes &b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes &b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Aligns relative to the start of the template. buildBlob places each resource on a multiple of 4,
// so the alignment also holds within the blob.
void align4(Bytes &b) {
    while (b.size() % 4 != 0)
        b.push_back(0);
}

// Measured up to the item array, so that the items can be added as kItemSize times their number.
constexpr std::size_t kHeaderSize = offsetof(DLGTEMPLATE, adlgti);
constexpr std::size_t kItemSize = sizeof(DLGTITEM);
static_assert(kHeaderSize == 14, "DLGTEMPLATE header is 14 bytes");

} // namespace

// Ignores case, so "ltext" finds LTEXT. The result points into a constant table and stays valid
// for the whole run; null means that the name is no control keyword.
const ControlKeyword *findControlKeyword(std::string_view name) {
    for (const auto &k : kKeywords)
        if (equalsNoCase(name, k.name))
            return &k;
    return nullptr;
}

// Unlike keywords, class names must match in case: "WC_BUTTON" gives 3, "wc_button" gives 0.
std::uint16_t predefinedClassByName(std::string_view name) {
    for (const auto &c : kClasses)
        if (name == c.name)
            return c.number;
    return 0;
}

// Lays out the header and all items first, then appends strings, presentation parameters and
// control data in three passes, patching each item's offset as its data is placed. Offsets count
// from the start of the template and have 16 bits, so a template that grows too large yields
// nullopt, not a truncated one. Without items the result is the bare 14-byte header.
std::optional<Bytes> buildDialogTemplate(const DialogTemplate &dlg) {
    const std::size_t n = dlg.items.size();
    Bytes b(kHeaderSize + kItemSize * n, 0);
    put16(b, offsetof(DLGTEMPLATE, type), 0);
    put16(b, offsetof(DLGTEMPLATE, codepage), dlg.codepage);
    put16(b, offsetof(DLGTEMPLATE, offadlgti), kHeaderSize);
    put16(b, offsetof(DLGTEMPLATE, fsTemplateStatus), 0);
    put16(b, offsetof(DLGTEMPLATE, iItemFocus), DLGT_NONE);
    put16(b, offsetof(DLGTEMPLATE, coffPresParams), 0);

    // Fits when every offset stays below 0xFFFF, which means "none".
    auto fits = [&] { return b.size() < 0xFFFF; };
    // Gives the position of a field of item i: item 0 begins at 14, right behind the header. It
    // must be computed anew for each write as an index, since appending can move the buffer.
    auto item = [&](std::size_t i, std::size_t field) {
        return kHeaderSize + kItemSize * i + field;
    };

    for (std::size_t i = 0; i < n; ++i) {
        const DialogItem &it = dlg.items[i];
        put16(b, item(i, offsetof(DLGTITEM, fsItemStatus)), 0);
        // The first item is the parent of all the others: with 5 items it gets 4 children and the
        // rest get 0. The loop body does not run for n = 0, so n - 1 can't wrap.
        put16(b, item(i, offsetof(DLGTITEM, cChildren)),
              i == 0 ? static_cast<std::uint32_t>(n - 1) : 0);
        put32(b, item(i, offsetof(DLGTITEM, flStyle)), it.style);
        // The cast keeps the two's complement bits of a negative coordinate: -1 is stored as
        // 0xFFFF.
        put16(b, item(i, offsetof(DLGTITEM, x)), static_cast<std::uint16_t>(it.x));
        put16(b, item(i, offsetof(DLGTITEM, y)), static_cast<std::uint16_t>(it.y));
        put16(b, item(i, offsetof(DLGTITEM, cx)), static_cast<std::uint16_t>(it.cx));
        put16(b, item(i, offsetof(DLGTITEM, cy)), static_cast<std::uint16_t>(it.cy));
        put16(b, item(i, offsetof(DLGTITEM, id)), it.id);
        // Both offsets start as "none"; the later passes overwrite them for items that carry such
        // data.
        put16(b, item(i, offsetof(DLGTITEM, offPresParams)), DLGT_NONE);
        put16(b, item(i, offsetof(DLGTITEM, offCtlData)), DLGT_NONE);
    }
    if (n > 0xFFFF || !fits())
        return std::nullopt;

    // Strings: class names (when not predefined) and texts, each with its NUL.
    for (std::size_t i = 0; i < n; ++i) {
        const DialogItem &it = dlg.items[i];
        // A name length of 0 marks the offset field as holding a class number: a button stores
        // length 0 and 3 where the offset would be.
        if (it.classNumber != 0) {
            put16(b, item(i, offsetof(DLGTITEM, cchClassName)), 0);
            put16(b, item(i, offsetof(DLGTITEM, offClassName)), it.classNumber);
        } else {
            if (it.className.size() >= 0xFFFF)
                return std::nullopt;
            // The length leaves out the NUL: a 5-character name stores 5 but takes 6 bytes.
            put16(b, item(i, offsetof(DLGTITEM, cchClassName)),
                  static_cast<std::uint32_t>(it.className.size()));
            put16(b, item(i, offsetof(DLGTITEM, offClassName)),
                  static_cast<std::uint32_t>(b.size()));
            b.insert(b.end(), it.className.begin(), it.className.end());
            b.push_back(0);
        }
        // The class name may just have moved the end of the buffer, so the limit is tested again
        // before that end is stored as the text's offset.
        if (it.text.size() >= 0xFFFF || !fits())
            return std::nullopt;
        put16(b, item(i, offsetof(DLGTITEM, cchText)), static_cast<std::uint32_t>(it.text.size()));
        put16(b, item(i, offsetof(DLGTITEM, offText)), static_cast<std::uint32_t>(b.size()));
        // An empty text still gets an offset and its NUL, with length 0.
        b.insert(b.end(), it.text.begin(), it.text.end());
        b.push_back(0);
        if (!fits())
            return std::nullopt;
    }

    // Presentation parameters: PRESPARAMS {cb, PARAMs}.
    for (std::size_t i = 0; i < n; ++i) {
        const DialogItem &it = dlg.items[i];
        if (it.presParams.empty())
            continue;
        // Padding comes before the offset is taken, and fits() after it, because the padding
        // itself can push the end past the limit.
        align4(b);
        if (!fits() || it.presParams.size() > 0xFFFF)
            return std::nullopt;
        put16(b, item(i, offsetof(DLGTITEM, offPresParams)), static_cast<std::uint32_t>(b.size()));
        std::size_t at = b.size();
        b.resize(at + 4);
        // The count covers the parameters without its own 4 bytes. With the end at 62 and 8 bytes
        // of parameters, the block starts at 64, stores 8, has its data at 68 and ends at 76.
        put32(b, at, static_cast<std::uint32_t>(it.presParams.size()));
        b.insert(b.end(), it.presParams.begin(), it.presParams.end());
        if (!fits())
            return std::nullopt;
    }

    // Control data, e.g. the frame's FRAMECDATA.
    for (std::size_t i = 0; i < n; ++i) {
        const DialogItem &it = dlg.items[i];
        // The flag decides, not the size: control data that is present but empty still gets a real
        // offset instead of "none".
        if (!it.hasCtlData)
            continue;
        align4(b);
        if (!fits())
            return std::nullopt;
        put16(b, item(i, offsetof(DLGTITEM, offCtlData)), static_cast<std::uint32_t>(b.size()));
        b.insert(b.end(), it.ctlData.begin(), it.ctlData.end());
        if (!fits())
            return std::nullopt;
    }
    // The total is known only now; the checks above keep it below 0xFFFF, so it fits the 16-bit
    // field.
    put16(b, offsetof(DLGTEMPLATE, cbTemplate), static_cast<std::uint32_t>(b.size()));
    return b;
}

} // namespace kymorc
