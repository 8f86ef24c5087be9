// space.cpp: presentation spaces: memory spaces on memory contexts, window spaces on surfaces.
#include "gpi.h"

#include <new>
#include <string_view>

namespace gpi {
namespace {

// Freed space records, kept for the next: a window's paint renews its space every time.
constexpr size_t kKeptRecords = 8;
void *keptRecords[kKeptRecords];
size_t keptRecordCount = 0;

std::unique_ptr<PresentationSpace> NewSpace(PsKind kind) {
    auto ps = std::make_unique<PresentationSpace>();
    ps->kind = kind;
    ResetColorTable(*ps);
    return ps;
}

bool ValidFontSpec(PCSZ spec) {
    // "points.face": a decimal size above 0, a dot, a face name.
    if (!spec)
        return true;
    const char *p = spec;
    long points = 0;
    while (*p >= '0' && *p <= '9' && points < 10000)
        points = points * 10 + (*p++ - '0');
    return points > 0 && *p == '.' && p[1] != '\0';
}

} // namespace

// Address sanitizer builds use the plain allocator, so that a record used after its space
// went is still reported.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepRecords = false;
#else
constexpr bool kKeepRecords = true;
#endif

void *PresentationSpace::operator new(size_t size) {
    if (kKeepRecords && size == sizeof(PresentationSpace) && keptRecordCount > 0)
        return keptRecords[--keptRecordCount];
    return ::operator new(size);
}

void PresentationSpace::operator delete(void *p) {
    if (kKeepRecords && p && keptRecordCount < kKeptRecords) {
        keptRecords[keptRecordCount++] = p;
        return;
    }
    ::operator delete(p);
}

HPS CreateWindowPS(Surface *surface, POINTL origin, RECTL clip, PCSZ fontNameSize) {
    if (!surface || !ValidFontSpec(fontNameSize))
        return 0;
    auto ps = NewSpace(PsKind::Window);
    ps->windowSurface = surface;
    ps->origin = origin;
    ps->clip = clip;
    ps->fontSpec = fontNameSize ? fontNameSize : "";
    return AddPs(std::move(ps));
}

bool SetWindowPSGeometry(HPS hps, POINTL origin, RECTL clip) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || ps->kind != PsKind::Window)
        return false;
    ps->origin = origin;
    ps->clip = clip;
    return true;
}

bool PlaceWindowPS(HPS hps, POINTL origin, RECTL clip, PCSZ fontNameSize) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || ps->kind != PsKind::Window)
        return false;
    ps->origin = origin;
    ps->clip = clip;
    const std::string_view spec = fontNameSize && ValidFontSpec(fontNameSize) ? fontNameSize : "";
    if (spec != ps->fontSpec) {
        ps->fontSpec = spec;
        ps->font = nullptr;
    }
    return true;
}

bool SetPSFont(HPS hps, PCSZ fontNameSize) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || !ValidFontSpec(fontNameSize))
        return false;
    // Compared in place: a window's paint sets the same font again and again.
    const std::string_view spec = fontNameSize ? fontNameSize : "";
    if (spec != ps->fontSpec) {
        ps->fontSpec = spec;
        ps->font = nullptr;
    }
    return true;
}

HPS RenewWindowPS(HPS hps) {
    PresentationSpace *old = LookupPs(hps);
    if (!old || old->kind != PsKind::Window)
        return 0;
    // A new record from scratch holds every attribute at its initial value; the colour table's
    // buffer and the font name move over, so that nothing is allocated for them again.
    auto ps = std::make_unique<PresentationSpace>();
    ps->kind = PsKind::Window;
    ps->windowSurface = old->windowSurface;
    ps->colorTable = std::move(old->colorTable);
    ResetColorTable(*ps);
    ps->fontSpec = std::move(old->fontSpec);
    RemovePs(hps);
    return AddPs(std::move(ps));
}

bool DestroyWindowPS(HPS hps) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || ps->kind != PsKind::Window)
        return false;
    RemovePs(hps);
    return true;
}

} // namespace gpi

using namespace gpi;

extern "C" {

OS2_API HPS APIENTRY GpiCreatePS(HAB, HDC hdc, PSIZEL psizlSize, ULONG flOptions) {
    // Units other than pels are not supported; page sizes are accepted and do not clip.
    ULONG units = flOptions & 0x00FC;
    if (!psizlSize || (units != PU_PELS && units != PU_ARBITRARY))
        return 0;
    DeviceContext *dc = nullptr;
    if (flOptions & GPIA_ASSOC) {
        dc = LookupDc(hdc);
        if (!dc || dc->kind != DcKind::Memory || LookupPs(dc->associated))
            return 0;
    }
    HPS hps = AddPs(NewSpace(PsKind::Memory));
    if (hps && dc) {
        LookupPs(hps)->hdc = hdc;
        dc->associated = hps;
    }
    Trace("GpiCreatePS dc %08x -> %08x", unsigned(hdc), unsigned(hps));
    return hps;
}

OS2_API BOOL APIENTRY GpiDestroyPS(HPS hps) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || ps->kind != PsKind::Memory)
        return FALSE;
    if (Bitmap *bm = LookupBitmap(ps->bitmap))
        bm->selectedIn = 0;
    if (DeviceContext *dc = LookupDc(ps->hdc))
        dc->associated = 0;
    RemovePs(hps);
    Trace("GpiDestroyPS %08x", unsigned(hps));
    return TRUE;
}

OS2_API BOOL APIENTRY GpiAssociate(HPS hps, HDC hdc) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || ps->kind != PsKind::Memory)
        return FALSE;
    if (hdc == 0) {
        if (Bitmap *bm = LookupBitmap(ps->bitmap))
            bm->selectedIn = 0;
        if (DeviceContext *dc = LookupDc(ps->hdc))
            dc->associated = 0;
        ps->bitmap = 0;
        ps->hdc = 0;
        return TRUE;
    }
    DeviceContext *dc = LookupDc(hdc);
    if (!dc || dc->kind != DcKind::Memory || ps->hdc != 0 || LookupPs(dc->associated))
        return FALSE;
    ps->hdc = hdc;
    dc->associated = hps;
    return TRUE;
}

OS2_API HDC APIENTRY GpiQueryDevice(HPS hps) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps)
        return HDC_ERROR;
    if (ps->kind == PsKind::Window)
        return DisplayDc();
    return ps->hdc;
}

OS2_API BOOL APIENTRY GpiErase(HPS hps) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps)
        return FALSE;
    Target t = TargetOf(*ps);
    if (t.Drawable())
        FillBox(Target{t.surface, 0, 0, t.clip}, t.clip.left, t.clip.bottom, t.clip.right - 1,
                t.clip.top - 1, 0xFFFFFF);
    return TRUE;
}

} // extern "C"
