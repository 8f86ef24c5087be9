// rc.h: the resource compiler's internal interfaces: tokens, resources, dialog items, results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kymorc {

using Bytes = std::vector<std::uint8_t>;

// Where a token came from: a file of the preprocessed input and a line in it.
struct Location {
    int file = 0; // index into Lexed::files
    int line = 0;
};

enum class Tok { End, Ident, Number, String, Punct };

struct Token {
    Tok kind = Tok::End;
    std::string text; // identifier name, punctuator, or the decoded bytes of a string
    std::int64_t value = 0;
    Location loc;
};

// A diagnostic: the first error stops the compilation.
struct Error {
    Location loc;
    std::string message;
};

struct SourceFile {
    std::string name;
    bool header = false; // C declarations from a header: skipped, not parsed as resources
};

struct Lexed {
    std::vector<SourceFile> files;
    std::vector<Token> tokens; // ends with one Tok::End
};

// Splits preprocessed text into tokens, following "# line "file"" markers so that every token
// knows its original file and line. mainFile names the input when no marker does.
std::optional<Error> lex(std::string_view text, std::string_view mainFile, Lexed &out);

struct Resource {
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    Bytes bytes;
    Location loc;
};

struct Compiled {
    std::vector<Resource> resources;
    std::vector<std::string> inputs; // files the result depends on (script, headers, bitmaps)
};

// Parses the tokens into resources. baseDir resolves a relative file name of a statement
// whose file has no directory of its own.
std::optional<Error> parse(const Lexed &lexed, const std::string &baseDir, std::uint16_t codepage,
                           Compiled &out);

// ---- Dialog templates ------------------------------------------------------------------
struct DialogItem {
    std::uint16_t classNumber = 0; // predefined class "#n"; 0 when className is used
    std::string className;
    std::string text;
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    Bytes presParams; // the PARAM records, without the leading cb
    Bytes ctlData;
    bool hasCtlData = false;
};

struct DialogTemplate {
    std::uint16_t codepage = 437;
    std::vector<DialogItem> items; // items[0] is the frame, the rest its controls
};

// Lays the template out in the PM binary form; nullopt when it does not fit in 64 KiB.
std::optional<Bytes> buildDialogTemplate(const DialogTemplate &dlg);

// Control keywords: class and default style.
struct ControlKeyword {
    const char *name;
    std::uint16_t classNumber;
    std::uint32_t defaultStyle;
    bool hasText; // the statement starts with a text (ICON: an icon id)
};
const ControlKeyword *findControlKeyword(std::string_view name);
// WC_FRAME... by name: the number of the predefined class, 0 when unknown.
std::uint16_t predefinedClassByName(std::string_view name);
inline constexpr std::uint32_t kDialogDefaultStyle =
    0x16000080; // WS_SYNCPAINT | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER

// ---- Output ------------------------------------------------------------------------------
// The .os2res blob of the resources (sorted by type and id); the caller has rejected doubles.
Bytes buildBlob(std::vector<Resource> resources);
// The assembler source that places blobPath into the section .os2res.
std::string assemblerSource(std::string_view blobPath);
// A make rule "target: inputs..." with make's escapes.
std::string depfileText(std::string_view target, const std::vector<std::string> &inputs);

// ---- Driver ------------------------------------------------------------------------------
struct Options {
    std::string cpp = "cc"; // preprocessor program, run as PROGRAM -E -x c
    bool preprocess = true; // false: the script is parsed as it is
    std::vector<std::string> includeDirs;
    std::vector<std::string> defines; // NAME or NAME=VALUE
    std::uint16_t codepage = 437;
};

struct Result {
    bool ok = false;
    Bytes blob;
    std::vector<std::string> inputs;
    std::string diagnostics; // "file:line: error: ..." lines
};

// Compiles a script file (preprocessing it unless told otherwise).
Result compileFile(const std::string &path, const Options &opts);
// Compiles script text that needs no preprocessing; name and baseDir stand for its file.
Result compileText(std::string_view text, const std::string &name, const std::string &baseDir,
                   std::uint16_t codepage = 437);

} // namespace kymorc
