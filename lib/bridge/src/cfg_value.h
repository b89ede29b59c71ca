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

// Whether two nodes hold the same value (kind and what that kind keeps).
bool sameCfgValue(const ParserNode& a, const ParserNode& b);

// The value text to write in place of `written` (the value as the file has
// it) for the node's new value. What stands around the value proper (text
// outside the quotes of a string, an inline comment after a number) is kept
// when the line still reads as the new value; otherwise the value is
// written alone, in its normal form.
std::string rewrittenCfgValue(const std::string& written, const ParserNode& node);
