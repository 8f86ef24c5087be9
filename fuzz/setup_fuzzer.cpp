// setup_fuzzer.cpp: libFuzzer target for the setup-string escaping: decoding any text stays
// inside its buffers and never grows the text; encoding a text and decoding it gives it back,
// and the encoded form holds none of the bytes the setup string reserves.
#include "settings/setup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);

    PSZ decoded = RwgtDecodeSetupValue(text.c_str());
    if (!decoded || std::strlen(decoded) > std::strlen(text.c_str()))
        std::abort();
    std::free(decoded);

    PSZ encoded = RwgtEncodeSetupValue(text.c_str());
    if (!encoded)
        std::abort();
    for (const char *p = encoded; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == ';' || c == '=')
            std::abort();
    }
    PSZ back = RwgtDecodeSetupValue(encoded);
    if (!back || std::strcmp(back, text.c_str()) != 0)
        std::abort();
    std::free(back);
    std::free(encoded);
    return 0;
}
