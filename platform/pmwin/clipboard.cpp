// clipboard.cpp: the clipboard: WinOpenClipbrd, WinEmptyClipbrd, WinSetClipbrdData,
// WinQueryClipbrdData, WinCloseClipbrd with the CF_TEXT format, kept in the process and linked
// to a live display's clipboard through its table's ClipboardBridge (backend.h), whose text may
// come later than it is asked for: the control that asked pastes again when it comes.
#include "wm.h"

#include <internal/codepage.h>

#include <chrono>
#include <cstring>

namespace pmwin {
namespace {

struct Clipboard {
    std::thread::id owner;                 // the thread that has it open
    int opens = 0;                         // nested WinOpenClipbrd calls of that thread
    PVOID text = nullptr;                  // CF_TEXT: a DosAllocMem block, NUL-terminated
    bool changed = false;                  // CF_TEXT set or emptied since the outermost open
    const ClipboardBridge *link = nullptr; // the display's, as last seen
    bool waiting = false;                  // the last query was answered Waiting
    HWND requester = NULLHANDLE;           // the control to paste again when the text comes
    ULONG pasteMsg = 0;
    // The text just came for a waiting paste: the next query takes it without asking again
    // (until this time, steady clock).
    bool fresh = false;
    std::chrono::steady_clock::time_point freshUntil;
};

// How long a text that came for a paste is taken as it is, without asking the display again.
constexpr std::chrono::milliseconds kFreshFor{2000};

Clipboard &Clip() {
    static Clipboard c;
    return c;
}

// Closing, emptying, setting and querying all require this to hold for the calling thread.
bool OpenHere() {
    const Clipboard &c = Clip();
    return c.opens > 0 && c.owner == std::this_thread::get_id();
}

// Frees the block and forgets it, so a second call does nothing. A pointer handed out earlier by
// WinQueryClipbrdData is dead afterwards.
void DropText(Clipboard &c) {
    if (c.text)
        DosFreeMem(c.text);
    c.text = nullptr;
}

// A copy of `text` in a block of DosAllocMem, as CF_TEXT holds it.
PVOID Block(std::string_view text) {
    PVOID block = nullptr;
    if (DosAllocMem(&block, static_cast<ULONG>(text.size() + 1),
                    PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR)
        return nullptr;
    std::memcpy(block, text.data(), text.size());
    static_cast<char *>(block)[text.size()] = '\0';
    return block;
}

// X programs keep LF line ends; PM's clipboard text CR LF.
std::string LfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

std::string CrLfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// Replaces the clipboard's text by a display's (UTF-8, LF line ends).
void TakeDisplayText(Clipboard &c, std::string_view utf8) {
    if (PVOID block = Block(gpi::FromUtf8(CrLfLineEnds(utf8), gpi::ProcessCodePage()))) {
        DropText(c);
        c.text = block;
    }
}

// The display's clipboard, or null. A paste that waited for another display's text (or for
// this display before it closed) is forgotten.
const ClipboardBridge *Link(Clipboard &c) {
    const ClipboardBridge *link = Display().clipboard;
    if (link != c.link) {
        c.link = link;
        c.waiting = c.fresh = false;
        c.requester = NULLHANDLE;
    }
    return link;
}

// The calling thread must have initialised PM.
bool Usable() {
    if (!CurrentAnchor())
        return Fail(PMERR_NOT_IN_A_PM_SESSION);
    return true;
}

} // namespace

void ClipboardTextArrived(bool given, std::string_view utf8) {
    Clipboard &c = Clip();
    const HWND requester = c.requester;
    const ULONG msg = c.pasteMsg;
    c.requester = NULLHANDLE;
    if (!given) {
        PMWIN_TRACE("clipboard: no text came for the paste");
        return;
    }
    TakeDisplayText(c, utf8);
    c.fresh = true;
    c.freshUntil = std::chrono::steady_clock::now() + kFreshFor;
    if (requester != NULLHANDLE && !WinPostMsg(requester, msg, MPVOID, MPVOID))
        c.fresh = false; // the control has gone: the next paste asks again
}

void ResetClipboard() {
    Clipboard &c = Clip();
    DropText(c);
    c.opens = 0;
    c.changed = false;
    c.owner = std::thread::id();
    c.waiting = c.fresh = false;
    c.requester = NULLHANDLE;
}

bool ClipboardText(HAB hab, std::string *text, HWND requester, ULONG pasteMsg) {
    if (!WinOpenClipbrd(hab))
        return false;
    const PVOID data = WinQueryClipbrdData(hab, CF_TEXT);
    if (data)
        text->assign(static_cast<const char *>(data));
    Clipboard &c = Clip();
    if (!data && c.waiting && requester != NULLHANDLE) {
        // A second press while one waits changes only who gets the text.
        c.requester = requester;
        c.pasteMsg = pasteMsg;
    }
    WinCloseClipbrd(hab);
    return data != nullptr;
}

bool SetClipboardText(HAB hab, std::string_view text) {
    if (!WinOpenClipbrd(hab))
        return false;
    WinEmptyClipbrd(hab);
    PVOID block = Block(text);
    // A successful set passes the block to the clipboard; after a failed one it still belongs to
    // this function, which frees it.
    const bool ok = block && WinSetClipbrdData(hab, block, CF_TEXT, CFI_POINTER);
    if (block && !ok)
        DosFreeMem(block);
    WinCloseClipbrd(hab);
    return ok;
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API BOOL APIENTRY WinOpenClipbrd(HAB) {
    if (!Usable())
        return FALSE;
    Clipboard &c = Clip();
    // A second thread is refused at once instead of waiting for the owner to close.
    if (c.opens > 0 && c.owner != std::this_thread::get_id())
        return Fail(PMERR_CALL_FROM_WRONG_THREAD);
    // Only the outermost open takes ownership and clears the change mark; nested opens just count,
    // so changes made before them are still published.
    if (c.opens++ == 0) {
        c.owner = std::this_thread::get_id();
        c.changed = false;
    }
    return TRUE;
}

OS2_API BOOL APIENTRY WinCloseClipbrd(HAB) {
    if (!Usable())
        return FALSE;
    Clipboard &c = Clip();
    if (!OpenHere())
        return Fail(PMERR_CALL_FROM_WRONG_THREAD);
    if (--c.opens > 0)
        return TRUE;
    c.owner = std::thread::id();
    const ClipboardBridge *link = Link(c);
    if (c.changed && link && link->textCopied) {
        c.changed = false;
        const std::string utf8 =
            c.text
                ? LfLineEnds(gpi::ToUtf8(static_cast<const char *>(c.text), gpi::ProcessCodePage()))
                : std::string();
        link->textCopied(link->ctx, utf8);
    }
    c.changed = false;
    return TRUE;
}

OS2_API BOOL APIENTRY WinEmptyClipbrd(HAB) {
    if (!Usable())
        return FALSE;
    if (!OpenHere())
        return Fail(PMERR_CALL_FROM_WRONG_THREAD);
    Clipboard &c = Clip();
    DropText(c);
    c.changed = true;
    return TRUE;
}

OS2_API BOOL APIENTRY WinSetClipbrdData(HAB, PVOID ulData, ULONG fmt, ULONG rgfFmtInfo) {
    if (!Usable())
        return FALSE;
    if (!OpenHere())
        return Fail(PMERR_CALL_FROM_WRONG_THREAD);
    if (fmt != CF_TEXT)
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    // A null pointer passes without CFI_POINTER and leaves the clipboard without text.
    if (ulData && !(rgfFmtInfo & CFI_POINTER))
        return Fail(PMERR_INVALID_FLAG);
    Clipboard &c = Clip();
    // Setting the block that is already held must not free it, or the clipboard would keep a
    // dangling pointer.
    if (c.text != ulData)
        DropText(c);
    // The clipboard takes ownership here, so the block must come from DosAllocMem and the caller
    // must not free it.
    c.text = ulData;
    c.changed = true;
    return TRUE;
}

OS2_API PVOID APIENTRY WinQueryClipbrdData(HAB, ULONG fmt) {
    if (!Usable())
        return nullptr;
    if (!OpenHere()) {
        Fail(PMERR_CALL_FROM_WRONG_THREAD);
        return nullptr;
    }
    if (fmt != CF_TEXT)
        return nullptr;
    Clipboard &c = Clip();
    const ClipboardBridge *link = Link(c);
    c.waiting = false;
    if (c.fresh) {
        c.fresh = false;
        if (std::chrono::steady_clock::now() < c.freshUntil)
            return c.text; // what came for this paste
    }
    if (!link || !link->textWanted)
        return c.text;
    std::string utf8;
    switch (link->textWanted(link->ctx, &utf8)) {
    case ClipboardAnswer::Own:
        return c.text;
    case ClipboardAnswer::Text:
        TakeDisplayText(c, utf8);
        return c.text;
    case ClipboardAnswer::Waiting:
        c.waiting = true;
        return nullptr; // the text is another program's, and it has not come yet
    }
    return c.text;
}

} // extern "C"
