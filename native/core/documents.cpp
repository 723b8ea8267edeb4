/*
 * Finds an embedded web document by request path, unpacks it and names its content type. The
 * functions share no state; a document is looked up first, and the entry found is then passed on
 * for decompression.
 */
#include "core/documents.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace velmorin {

// Keys are compared byte for byte and the first match wins. The pointer leads into the table's own
// storage and lasts only as long as that does.
const EmbeddedDocument* find_document(DocumentTable table, std::string_view path) {
    if (path.empty() || path == "/") path = "/index.html";
    auto it = std::find_if(table.begin(), table.end(), [&](const EmbeddedDocument& d) { return d.key == path; });
    return it == table.end() ? nullptr : &*it;
}

Result<std::string> decompress_document(const EmbeddedDocument& document) {
    std::string out(document.size, '\0');
    std::size_t out_size = out.size();
    // The stored size is exact, so one call decodes the whole stream into the final buffer.
    auto status = BrotliDecoderDecompress(document.stored.size(), document.stored.data(), &out_size,
                                          reinterpret_cast<std::uint8_t*>(out.data()));
    // out_size went in as the buffer's capacity and came back as the bytes written; comparing it
    // catches a stream that decodes but is shorter than stated.
    if (status != BROTLI_DECODER_RESULT_SUCCESS || out_size != document.size)
        return make_error("embedded document " + std::string(document.key) + " is damaged");
    return out;
}

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
        {".html", "text/html"},         {".js", "text/javascript"},  {".mjs", "text/javascript"},
        {".css", "text/css"},           {".json", "application/json"}, {".wasm", "application/wasm"},
        {".png", "image/png"},          {".jpg", "image/jpeg"},      {".gif", "image/gif"},
        {".svg", "image/svg+xml"},      {".webp", "image/webp"},     {".ico", "image/x-icon"},
        {".ttf", "font/ttf"},           {".otf", "font/otf"},        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
    }};
    // Looking only past the last slash keeps dots in folder names out: "/v1.2/readme" gets the
    // default type.
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        auto ext = name.substr(dot);
        for (const auto& [suffix, type] : types)
            if (suffix == ext) return type;
    }
    return "application/octet-stream";
}

}  // namespace velmorin
