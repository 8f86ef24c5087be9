// common.h: what the dialog and control files share: the control classes and their
// records, the frame's dialog state, painting helpers (3-D edges, colours, text in the
// control's font), font metrics, notifications and the window-text messages.
#pragma once

#include "wm.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pmwin::ctl {

// Window words of every control class: QWL_USER (index 0) belongs to the application, the
// control keeps its own record at kRecordWord.
constexpr LONG kRecordWord = 4;
constexpr ULONG kControlWords = 8;

template <typename T> T *Record(HWND hwnd) {
    Window *w = Win(hwnd);
    if (!w || w->words.size() < kControlWords)
        return nullptr;
    auto it = w->ptrWords.find(kRecordWord);
    return it == w->ptrWords.end() ? nullptr : static_cast<T *>(it->second);
}
void SetRecord(HWND hwnd, void *record);

// ---- Class procedures (one file each) --------------------------------------------------------
MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);  // frame.cpp
MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2); // button.cpp
MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2); // static.cpp
MRESULT EXPENTRY EntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);  // entry.cpp
MRESULT EXPENTRY MleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);    // mle.cpp

// ---- The frame and its dialog state (frame.cpp) ----------------------------------------------
struct FrameRec {
    std::string title;
    ULONG fcf = 0;          // FCF_* of the frame's control data
    bool closeDown = false; // the close button is held down by the mouse
    // Dialog state, set by WinLoadDlg.
    bool isDialog = false;
    bool dismissed = false;
    ULONG result = 0;
    int loops = 0;             // WinProcessDlg calls running for this dialog
    HWND focusItem = 0;        // the template's focus item, 0 when it names none
    bool focusPending = false; // the focus is still to be given when the dialog shows
};
FrameRec *FrameOf(HWND hwnd);
// Border width of a frame of this style (FS_DLGBORDER, FS_BORDER, FS_SIZEBORDER), in pels.
LONG FrameBorder(ULONG style);
// Height of the title bar of a frame with these FCF_* flags (0 without FCF_TITLEBAR).
LONG TitleBarHeight(ULONG fcf);

// ---- Dialogs (dialogs/) ----------------------------------------------------------------------
// The dialog's child that is or holds hwnd; 0 when hwnd is not inside the dialog.
HWND ControlOf(HWND dlg, HWND hwnd);
// Gives the focus to the dialog's focus item, or to its first tab item, or to the dialog.
void GiveInitialFocus(HWND dlg);
// The push button that Enter presses from a control that does not take Enter: the usable
// BS_DEFAULT button, else the usable push button DID_OK; 0 when there is none or dlg is not
// a dialog.
HWND DialogDefaultButton(HWND dlg);
// The push button drawn as the default (its thick border): the focused push button, else
// DialogDefaultButton.
HWND DefaultEmphasis(HWND dlg);

// ---- Painting ---------------------------------------------------------------------------------
// A paint of a control: WinBeginPaint/WinEndPaint around a PS switched to RGB.
class Paint {
  public:
    explicit Paint(HWND hwnd);
    ~Paint();
    Paint(const Paint &) = delete;
    Paint &operator=(const Paint &) = delete;
    HPS hps() const { return hps_; }
    const RECTL &rect() const { return rect_; } // the whole window
    explicit operator bool() const { return hps_ != NULLHANDLE; }

  private:
    HPS hps_ = NULLHANDLE;
    RECTL rect_{};
};

void Fill(HPS hps, const RECTL &r, LONG rgb);
// A frame `width` pels wide along the inside of r: top and left in `topLeft`, bottom and
// right in `bottomRight`.
void Edge(HPS hps, const RECTL &r, LONG topLeft, LONG bottomRight, LONG width = 1);
// The classic raised and sunken 2-pel edges; both return the rectangle inside them.
RECTL Raised(HPS hps, const RECTL &r);
RECTL Sunken(HPS hps, const RECTL &r);
// A dotted rectangle (every other pel) along the inside of r, the focus mark.
void FocusMark(HPS hps, const RECTL &r, LONG rgb);
void Pel(HPS hps, LONG x, LONG y, LONG rgb);
// One line of text laid out in r (DT_* flags), in the PS's font; returns characters taken.
LONG Text(HPS hps, std::string_view text, RECTL r, LONG rgb, ULONG dt);

// The window's RGB presentation colour: the RGB attribute, then the index attribute, on the
// window (and its parents when inherit), otherwise the system colour sysDefault.
LONG PresColor(HWND hwnd, ULONG ppRgb, ULONG ppIndex, LONG sysDefault, bool inherit = true);
LONG Background(HWND hwnd, LONG sysDefault);
LONG Foreground(HWND hwnd, LONG sysDefault);

// ---- Fonts ------------------------------------------------------------------------------------
// Texts are measured character by character in the process code page: one byte each under
// code pages 850 and 437, UTF-8 sequences under 1208.
struct Metrics {
    LONG ascender = 0;               // pels above the base line
    LONG descender = 0;              // pels below it
    LONG height = 0;                 // ascender + descender: one line
    LONG avgWidth = 0;               // average width of the letters
    std::array<LONG, 256> advance{}; // of each byte drawn alone
    std::string font;                // PP_FONTNAMESIZE, "" for the default
    ULONG codePage = 0;
    bool measured = false; // false: a fixed cell, as there was no screen to measure on
    mutable std::map<uint32_t, LONG> wide; // advances of characters beyond one byte
    // The advance of the character at `at` (at < text.size()); *bytes is its length.
    LONG CharWidth(std::string_view text, size_t at, size_t *bytes) const;
    LONG Width(std::string_view text) const;
};
// The metrics of the font a window draws in (its inherited PP_FONTNAMESIZE).
const Metrics &MetricsOf(HWND hwnd);
// Text broken into lines at blanks (and at line feeds) to fit r's width, line after line in
// the font `m` describes; DT_VCENTER / DT_BOTTOM place the block of lines.
void WrappedText(HPS hps, std::string_view text, RECTL r, LONG rgb, ULONG dt, const Metrics &m);

// ---- Editing (entry field, multi-line editor) -----------------------------------------------
// A text with a cursor and a selection anchor (insertion points 0..size).
struct EditText {
    std::string text;
    LONG anchor = 0, cursor = 0;
};
// Each removes the selection if there is one, else (Before/After) the character next to the
// cursor; false when nothing was removed.
bool EraseSelection(EditText &e);
bool EraseBefore(EditText &e);
bool EraseAfter(EditText &e);
// Insertion points one character after / before pos in the process code page.
LONG NextPos(const EditText &e, LONG pos);
LONG PrevPos(const EditText &e, LONG pos);
// pos clamped to the text and, under UTF-8, moved back to the start of the character it is in.
LONG CharBoundary(const EditText &e, LONG pos);
// The bytes a typed character (WM_CHAR's character) puts into the text: the code page's
// byte under 850 and 437; under UTF-8 the character is a Unicode value, stored as UTF-8.
std::string TypedChar(USHORT ch);
// The selected part of the text.
std::string_view SelectedText(const EditText &e);
// The clipboard keys of the editing controls: Ctrl+C and Ctrl+Insert copy, Ctrl+X and
// Shift+Delete cut, Ctrl+V and Shift+Insert paste.
enum class ClipboardKey { None, Copy, Cut, Paste };
struct Key;
ClipboardKey ClipboardKeyOf(const Key &k);

// ---- Messages ---------------------------------------------------------------------------------
// WM_CONTROL (id, code) sent to the window's owner; nothing when it has none.
MRESULT Notify(HWND hwnd, USHORT code, MPARAM mp2 = MPVOID);
// WM_SETWINDOWPARAMS: true when it carries a text, which is stored in `text`.
bool TakeText(MPARAM mp1, std::string &text);
// WM_QUERYWINDOWPARAMS: the text and its length as the caller asked for them.
MRESULT GiveText(MPARAM mp1, std::string_view text);
// The mnemonic of a text with '~' marks, lower case; 0 when it has none.
char MnemonicOf(std::string_view text);
bool MatchesMnemonic(std::string_view text, MPARAM mp1);
// Key fields of WM_CHAR.
struct Key {
    USHORT fs = 0;
    USHORT ch = 0;
    USHORT vk = 0;
    bool up() const { return (fs & KC_KEYUP) != 0; }
    bool virt() const { return (fs & KC_VIRTUALKEY) != 0; }
    bool chr() const { return (fs & KC_CHAR) != 0; }
    bool shift() const { return (fs & KC_SHIFT) != 0; }
    bool ctrl() const { return (fs & KC_CTRL) != 0; }
    bool alt() const { return (fs & KC_ALT) != 0; }
};
Key KeyOf(MPARAM mp1, MPARAM mp2);
// The dialog items of hwnd's group, in z-order (template order): from the nearest sibling
// at or before it with WS_GROUP up to the next sibling with WS_GROUP.
std::vector<HWND> GroupOf(HWND hwnd);
// The class number of a window ("#3" gives 3), 0 for other classes.
int ClassNumber(HWND hwnd);

} // namespace pmwin::ctl
