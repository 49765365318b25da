#pragma once
// The vocabulary tables of docs/playthrough-format.md, generated from the table of step
// kinds (`keyhole docs --playthrough`): one row per kind, its keys and what it does.
#include <optional>
#include <string>

namespace keyhole {

/// The actions table (grouped by family) or the expectations table, in Markdown, between
/// the markers that delimit it in the docs.
std::string GenerateStepTable(bool expectations);

/// `text` (the playthrough format doc) with each generated table between its markers made
/// current; nullopt, with `problem` saying which marker is missing, when one is.
std::optional<std::string> UpdateStepTables(const std::string& text, std::string& problem);

}  // namespace keyhole
