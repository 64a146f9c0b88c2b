// The six data files of the sales database, declared in the global table:
// SALES.DAT, COMPANY.DAT, CONTACTS.DAT, LOG.DAT, SALEITEM.DAT, TYPEACT.DAT.
// Each record, field, key and memo is a global entry named as in the data
// dictionary ("SAL:COMPANY", "COM:NAME_KEY", "LOG:NOTES"); the file entry
// itself is named by its prefix ("SAL").
#pragma once

#include <span>
#include <string_view>

#include "engine/core/decl_builder.h"
#include "engine/data/file_decl_builder.h"
#include "engine/data/file_definition.h"

namespace zv::app {

// The declarations in the order KESTOVAN opens the files.
std::span<const FileDescription> file_descriptions();

// Declares the six files in the global table (once per installed program).
void declare_files(DeclBuilder& global);

struct ProgramFiles {
  DeclaredFile sales, company, contacts, log, items, types;
};

// The operands of the declared files (valid after declare_files).
const ProgramFiles& program_files();
// A global operand by its declared name ("SAL:DATE", "ITM:ITEMKEY", "TYP");
// internal error 1011 when the name was not declared.
Operand file_operand(std::string_view name);

}  // namespace zv::app
