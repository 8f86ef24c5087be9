/* bmpfile.h: the bitmap file loader's inner step, which creates a bitmap from bytes already in
 * memory; RwgtLoadBitmapFile (w_rkymr.h) reads the file and calls it. */
#ifndef QUAVLET_BMPFILE_H
#define QUAVLET_BMPFILE_H

#include "../widget/w_rkymr.h"

OS2_EXTERN_C_BEGIN

/* Most array headers walked in one file; a longer chain is cut there. */
#define RWGT_BITMAP_MAX_ARRAY_ENTRIES 1024
/* Largest width and height in pels of a bitmap the loader creates. */
#define RWGT_BITMAP_MAX_EXTENT 32768
/* Largest bitmap file the loader reads, in bytes (64 MiB, a 4096 x 4096 picture of 32 bits per
 * pel): a larger file counts as a file of another kind and is not read at all. */
#define RWGT_BITMAP_MAX_FILE_SIZE (64ul * 1024 * 1024)

/* Creates the bitmap that the cbData bytes of pbData (a whole bitmap file) describe, for hps,
 * and stores its handle through phbm; results as RwgtLoadBitmapFile: 0 also when the data is
 * neither "BM" nor "BA" (nothing stored), 13 for data that cannot be used. Never reads outside
 * the cbData bytes. */
APIRET RwgtCreateBitmapFromData(PHBITMAP phbm, HPS hps, const BYTE *pbData, ULONG cbData);

OS2_EXTERN_C_END

#endif
