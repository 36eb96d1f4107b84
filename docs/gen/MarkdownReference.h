// Writes the item reference (docs/items.md) as Markdown.
#ifndef CONFIGDEVICE_DOCS_MARKDOWNREFERENCE_H
#define CONFIGDEVICE_DOCS_MARKDOWNREFERENCE_H

#include <ostream>

namespace itemsdoc {

// Queries and writes every item on the built-in device for its examples.
// Throws std::runtime_error when an example write shows no effect.
void WriteReference(std::ostream& out);

}  // namespace itemsdoc

#endif
