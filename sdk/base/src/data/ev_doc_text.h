// What the ini and XML loaders share: the raw text of a document, its
// localisation and the text of a parse error.
#pragma once

#include <string>

namespace ev_base {
class EvArchive;
}

typedef const char* (*EvLangLookup)(const char* key);

// The rest of the archive in a NUL-terminated block (EvMalloc), its length in
// *length when asked. Null on a short read: the block would hold bytes nobody
// wrote.
char* EvDocReadText(ev_base::EvArchive* ar, int* length = nullptr);

// Applies the localisation filter to a block (EvMalloc); the expanded block
// replaces the raw one only when the expansion gave something.
void EvDocLocalize(char** text, EvLangLookup lookup, const char* prefix);

// The last-error text of a parse error: "处理<kind> '<file>' 时出错。..." with
// the line, the column, the excerpt marked at the caret, then the message.
std::string EvDocErrorText(const char* kind, const char* fileName, const char* message, int line,
                           int column, const char* excerpt, int caret);
