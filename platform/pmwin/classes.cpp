// classes.cpp: window classes: registration with styles and window-word counts, lookup by name
// (the predefined WC_* classes are named "#1".."#n"), class names and subclassing.
#include "wm.h"

#include <algorithm>
#include <cstring>

namespace pmwin {

namespace {
// WinRegisterClass refuses a larger count, while RegisterBuiltinClasses cuts it down to this one;
// exactly 65536 bytes is still accepted.
constexpr ULONG kMaxWindowWords = 0x10000; // bytes of window words a class may ask for
}

// The argument is either a string or a small number packed into a pointer. A null pointer gives
// the empty name, which WinRegisterClass refuses.
std::string ClassNameFor(PCSZ pszClass) {
    if (!pszClass)
        return std::string();
    uintptr_t value = reinterpret_cast<uintptr_t>(pszClass);
    // The whole pointer value is tested, so it counts as a number only if nothing is set above bit
    // 31: 0xffff0003 >> 16 is 0xffff, and the low 16 bits give "#3".
    if ((value >> 16) == 0xffff) // WC_* (PCSZ)0xffff000n: class "#n"
        return "#" + std::to_string(value & 0xffff);
    return std::string(pszClass);
}

// The comparison is exact and case-sensitive. The shared pointer keeps the record alive for its
// holder even after the table replaces or drops it.
std::shared_ptr<const ClassRec> FindClass(const std::string &name) {
    for (const auto &c : S().classes)
        if (c->name == name)
            return c;
    return nullptr;
}

// Only the table's references go. The list behind Builtins() stays, so RegisterBuiltinClasses can
// fill the table again.
void ResetClasses() {
    S().classes.clear();
}

namespace {
// A local static is built on first use, so initialisers in other source files can append to the
// list whatever order they run in.
std::vector<BuiltinClass> &Builtins() {
    static std::vector<BuiltinClass> list; // filled by static initialisers of control files
    return list;
}
} // namespace

// The constant result lets a call stand in the initialiser of a static. Nothing reaches the class
// table until RegisterBuiltinClasses runs.
bool AddBuiltinClass(const BuiltinClass &c) {
    Builtins().push_back(c);
    return true;
}

// Records are appended without looking for an equal name, and FindClass returns the first match,
// so the table should be empty when this runs.
void RegisterBuiltinClasses() {
    for (const BuiltinClass &b : Builtins()) {
        auto rec = std::make_shared<ClassRec>();
        rec->name = b.name;
        rec->proc = b.proc;
        rec->style = b.style;
        rec->cbWords = std::min(b.cbWords, kMaxWindowWords);
        S().classes.push_back(rec);
    }
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API BOOL APIENTRY WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                                       ULONG cbWindowData) {
    if (!AnchorOf(hab))
        return FALSE;
    std::string name = ClassNameFor(pszClassName);
    if (name.empty())
        return Fail(PMERR_INVALID_STRING_PARM);
    if (!pfnWndProc || cbWindowData > kMaxWindowWords)
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    auto rec = std::make_shared<ClassRec>();
    rec->name = name;
    rec->proc = pfnWndProc;
    rec->style = flStyle;
    rec->cbWords = cbWindowData;
    // Registering a name again replaces the class for windows created from now on.
    auto &classes = S().classes;
    // The slot gets a new record instead of the old one being edited, so whoever holds the old
    // record keeps its procedure, style and word count.
    for (auto &c : classes)
        if (c->name == name) {
            c = rec;
            return TRUE;
        }
    classes.push_back(rec);
    PMWIN_TRACE("class \"%s\" registered: style 0x%08lx, %lu bytes of window words", name.c_str(),
                static_cast<unsigned long>(flStyle), static_cast<unsigned long>(cbWindowData));
    return TRUE;
}

// The caller's structure is written only after the class is found; on failure it keeps its
// contents.
OS2_API BOOL APIENTRY WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pClassInfo) {
    (void)hab;
    if (!pClassInfo)
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    auto c = FindClass(ClassNameFor(pszClassName));
    if (!c)
        return Fail(0x1013 /* PMERR_INVALID_CLASS */);
    pClassInfo->flClassStyle = c->style;
    pClassInfo->pfnWindowProc = c->proc;
    pClassInfo->cbWindowData = c->cbWords;
    return TRUE;
}

// Returns the number of bytes copied without the NUL, cutting a long name: with cchMax 2, "#10"
// comes back as "#" and the result is 1.
OS2_API LONG APIENTRY WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch) {
    Window *w = Win(hwnd);
    if (!w) {
        Fail(PMERR_INVALID_HWND);
        return 0;
    }
    if (!pch || cchMax <= 0)
        return 0;
    const std::string &name = w->cls->name;
    size_t n = std::min(name.size(), static_cast<size_t>(cchMax - 1));
    std::memcpy(pch, name.data(), n);
    pch[n] = '\0';
    return static_cast<LONG>(n);
}

// Only this window's procedure changes; the class record and other windows of the class keep
// theirs. The caller needs the returned procedure to pass on messages it does not handle.
OS2_API PFNWP APIENTRY WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    Window *w = Win(hwnd);
    if (!w || !pfnwp) {
        Fail(PMERR_INVALID_HWND);
        return nullptr;
    }
    PFNWP old = w->proc;
    w->proc = pfnwp;
    return old;
}

} // extern "C"
