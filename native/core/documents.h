#pragma once
// The web client's documents, stored Brotli-compressed in the executable and served by path.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace velmorin {

struct EmbeddedDocument {
    std::string_view key;                   // path below the document root, with a leading "/"
    std::span<const unsigned char> stored;  // Brotli stream
    std::size_t size;                       // bytes once decompressed
    std::string_view script_digest;         // "'sha256-...'" for scripts, else empty
};

using DocumentTable = std::span<const EmbeddedDocument>;

// The table generated at build time from the web build's output.
DocumentTable embedded_documents();

// The document for a request path ("/" and "" mean "/index.html"), or null.
const EmbeddedDocument* find_document(DocumentTable table, std::string_view path);

// The document's bytes, decompressed; an error when the stored stream is damaged.
Result<std::string> decompress_document(const EmbeddedDocument& document);

// The content type the scheme serves a path with, chosen by its extension.
std::string_view content_type_for(std::string_view path);

}  // namespace velmorin
