// Build tool: compresses every file of the web build with Brotli and writes a C++ source that
// embeds them (through the assembler's .incbin, which keeps compile times short) together with
// the script digests and the raw default window icon.
//
// usage: embed_documents DIST_DIR OUT_DIR ICON_RGBA

#include <brotli/encode.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <atomic>
#include <exception>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_if_changed(const fs::path& path, const std::string& content) {
    if (fs::exists(path) && read_file(path) == content) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string brotli(const std::string& input) {
    std::string out(BrotliEncoderMaxCompressedSize(input.size()), '\0');
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                               reinterpret_cast<const uint8_t*>(input.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

std::string script_digest(const std::string& content) {
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromRawData(content.data(), qsizetype(content.size())),
                                               QCryptographicHash::Sha256);
    return "'sha256-" + hash.toBase64().toStdString() + "'";
}

std::string cpp_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// One labelled blob in the generated asm() block, with an "_end" label after it.
std::string incbin(const std::string& symbol, const fs::path& file) {
    std::string path = fs::absolute(file).string();
    if (path.find_first_of("\"\\\n") != std::string::npos)
        throw std::runtime_error("unsupported character in build path " + path);
    return "    \".globl " + symbol + "\\n.hidden " + symbol + "\\n.balign 16\\n" + symbol + ":\\n.incbin \\\"" + path + "\\\"\\n" + symbol + "_end:\\n\"\n";
}

struct Compressed {
    std::string content;
    std::string compressed;
    std::exception_ptr error;
};

// Brotli at its best quality takes ~25 s for each of the largest files: they are compressed side by
// side, one file per thread, so the build waits for the slowest file rather than for their sum.
std::vector<Compressed> compress_all(const std::vector<fs::path>& files) {
    std::vector<Compressed> results(files.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            try {
                results[i].content = read_file(files[i]);
                results[i].compressed = brotli(results[i].content);
            } catch (...) {
                results[i].error = std::current_exception();
            }
        }
    };
    const std::size_t count = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, files.size());
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < count; ++i) workers.emplace_back(work);
    work();
    for (auto& worker : workers) worker.join();
    for (const auto& result : results)
        if (result.error) std::rethrow_exception(result.error);
    return results;
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc != 4) {
        std::cerr << "usage: embed_documents DIST_DIR OUT_DIR ICON_RGBA\n";
        return 2;
    }
    const fs::path dist = argv[1], out_dir = argv[2], icon = argv[3];
    if (!fs::is_directory(dist)) throw std::runtime_error(dist.string() + " is not a folder: run the web build");
    if (fs::file_size(icon) != 32 * 32 * 4) throw std::runtime_error("the default icon must be 32x32 RGBA");
    fs::create_directories(out_dir / "documents");

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dist))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) throw std::runtime_error(dist.string() + " holds no documents");

    std::ostringstream asm_part, table;
    asm_part << "asm(\".section .rodata\\n\"\n";
    asm_part << incbin("velmorin_default_icon", icon);
    const std::vector<Compressed> compressed_files = compress_all(files);
    std::size_t index = 0;
    for (const auto& file : files) {
        const std::string key = "/" + fs::relative(file, dist).generic_string();
        const std::string& content = compressed_files[index].content;
        const std::string& compressed = compressed_files[index].compressed;
        const fs::path stored = out_dir / "documents" / (std::to_string(index) + ".br");
        write_if_changed(stored, compressed);
        const std::string sym = "velmorin_document_" + std::to_string(index);
        asm_part << incbin(sym, stored);
        const bool script = key.rfind("/js/", 0) == 0;
        table << "    {" << cpp_string(key) << ", {" << sym << ", std::size_t(" << sym << "_end - " << sym
              << ")}, " << content.size() << "u, " << cpp_string(script ? script_digest(content) : "") << "},\n";
        // The digest makes the generated source change whenever a blob does, so the object that
        // .incbin's it is rebuilt.
        table << "    // " << key << " " << QCryptographicHash::hash(QByteArray::fromStdString(compressed),
                                                               QCryptographicHash::Sha1).toHex().toStdString()
              << "\n";
        ++index;
    }
    asm_part << "    \".previous\\n\");\n";

    std::ostringstream src;
    src << "// Generated by embed_documents from the web build. Do not edit.\n"
        << "#include <cstddef>\n#include \"core/documents.h\"\n\n";
    src << asm_part.str() << "\n";
    for (std::size_t i = 0; i < index; ++i)
        src << "extern \"C\" const unsigned char velmorin_document_" << i << "[], velmorin_document_" << i
            << "_end[];\n";
    src << "\nnamespace velmorin {\nnamespace {\nconst EmbeddedDocument kDocuments[] = {\n"
        << table.str() << "};\n}  // namespace\n\n"
        << "DocumentTable embedded_documents() { return kDocuments; }\n\n}  // namespace velmorin\n";
    // Always rewritten: the build system compares its time with the web build it follows.
    std::ofstream(out_dir / "documents.cpp", std::ios::binary | std::ios::trunc) << src.str();
    return 0;
} catch (const std::exception& e) {
    std::cerr << "embed_documents: " << e.what() << "\n";
    return 1;
}
