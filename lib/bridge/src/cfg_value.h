// The value half of a configuration line: which kind a value text is, the
// value it holds, and the text a node is written back as.
#pragma once

#include <string>

#include "bridge/parser_node.h"

// Classifies a value text (already cut from its line and trimmed of spaces)
// and fills kind, bytes, number and text; key and comments stay empty.
// Kind NODE_NONE when no rule applies.
ParserNode readCfgValue(const std::string& value);

// The text of a node's value as the file holds it.
std::string cfgValueText(const ParserNode& node);
