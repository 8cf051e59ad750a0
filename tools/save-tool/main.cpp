// pellowick-save-tool: inspect, seal and unseal save files.
//
//   pellowick-save-tool verify <file>
//   pellowick-save-tool unseal <sealed file> <output>
//   pellowick-save-tool seal <unsealed file> <output>
//   option --keys <settings file>: read the save keys from that file
//
// Sealed files need the installation's save keys (see README.md). Outputs are
// new files of mode 0600; an existing output is never overwritten. Exit codes:
// 0 success, 1 the save does not decode, 2 usage, 3 keys or file system.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/json/writer.hpp"
#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/game/save_key_settings.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/storage/atomic_save_file.hpp"

namespace {

namespace Persistence = Quorvane::Pellowick::Persistence;
using Persistence::Serialization::PersistenceJsonCodec;
using Persistence::Serialization::SaveFileProtection;
using Persistence::Storage::AtomicSaveFile;
using Quorvane::Pellowick::Game::Persistence::SaveKeySettings;

// Besides a save that does not decode, kUndecodable is also returned when the input is in the
// wrong form for the command: unseal given an unsealed file, or seal given a sealed one.
constexpr int kOk = 0;
constexpr int kUndecodable = 1;
constexpr int kUsage = 2;
constexpr int kEnvironment = 3;
// Seal and Unseal pass this same bound, so both directions work to one size limit for the unsealed
// bytes.
constexpr std::size_t kMaxPlainBytes = Persistence::Documents::SaveDocumentSchema::MaxDocumentUtf8Bytes;

// Files holds the input first and, for seal and unseal, the output second. The commands index it
// without checking, relying on Parse to have matched the count to the command.
struct Options {
    std::string Command;
    std::vector<std::string> Files;
    std::optional<std::filesystem::path> KeyFile;
};

int Usage() {
    std::cerr << "usage: pellowick-save-tool [--keys <settings file>] verify <file>\n"
                 "       pellowick-save-tool [--keys <settings file>] unseal <sealed file> <output>\n"
                 "       pellowick-save-tool [--keys <settings file>] seal <unsealed file> <output>\n";
    return kUsage;
}

std::optional<Options> Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // The bound on i keeps argv[++i] inside the arguments; a --keys in last place has no value
        // to take and is handled like an ordinary argument.
        if (argument == "--keys" && i + 1 < argc) {
            options.KeyFile = argv[++i];
        } else if (options.Command.empty()) {
            options.Command = argument;
        } else {
            options.Files.push_back(argument);
        }
    }
    // An empty or unknown command also gets 2 here, which does no harm because the next condition
    // rejects it by name.
    const std::size_t files = options.Command == "verify" ? 1 : 2;
    if ((options.Command != "verify" && options.Command != "seal" && options.Command != "unseal") ||
        options.Files.size() != files) {
        return std::nullopt;
    }
    return options;
}

// SaveKeySettings::Load gets its settings through a lookup from name to optional value. Without
// --keys that lookup is the process environment; with it, the lookup answers only KeyFileVariable
// and reports every other name as unset, so the two sources are not mixed.
std::shared_ptr<const SaveFileProtection> LoadKeys(const Options& options) {
    if (!options.KeyFile) {
        return SaveKeySettings::Load(SaveKeySettings::ProcessEnvironment());
    }
    const auto keyFile = options.KeyFile->string();
    return SaveKeySettings::Load([keyFile](std::string_view name) -> std::optional<std::string> {
        if (name == SaveKeySettings::KeyFileVariable) {
            return keyFile;
        }
        return std::nullopt;
    });
}

// Missing and oversized files become IoError, which main turns into kEnvironment, so they stay
// distinct from a save that was read but does not decode.
std::vector<std::uint8_t> ReadSave(const std::filesystem::path& path) {
    auto read = AtomicSaveFile::ReadLimited(path);
    if (read.Status == Persistence::Storage::SaveFileReadStatus::Missing) {
        throw Quorvane::Pellowick::Foundation::IoError("No such file: " + path.string());
    }
    if (read.Status == Persistence::Storage::SaveFileReadStatus::TooLarge) {
        throw Quorvane::Pellowick::Foundation::IoError("Larger than any save file: " + path.string());
    }
    // The explicit move is needed because Bytes is a member of a local, which a return statement
    // would otherwise copy.
    return std::move(read.Bytes);
}

// Writes a new file; an existing one is left alone.
void WriteNew(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // symlink_status looks at the link itself, so a symbolic link whose target is missing still
    // counts as an existing output.
    if (std::filesystem::exists(std::filesystem::symlink_status(path))) {
        throw Quorvane::Pellowick::Foundation::IoError("Output exists, not overwritten: " + path.string());
    }
    AtomicSaveFile::WriteVerified(path, bytes, true);
}

// JSON quoting escapes quotes and line breaks, so text taken from a save cannot split or imitate a
// line of the report.
std::string Quoted(const std::string& text) {
    std::string out;
    Quorvane::Pellowick::Json::AppendQuoted(out, text);
    return out;
}

// Decodes with the keys when the bytes are sealed; prints the problem when they do not decode.
std::optional<Persistence::Documents::SaveDocument> Decode(const std::vector<std::uint8_t>& bytes,
                                                           const Options& options) {
    // Keys are loaded only for sealed bytes, so an unsealed save can be checked on a machine
    // without key settings. A failure to load them throws and ends in kEnvironment, not in a
    // decode result.
    const bool sealed = SaveFileProtection::IsProtected(bytes);
    const PersistenceJsonCodec codec(64, sealed ? LoadKeys(options) : nullptr);
    std::optional<Persistence::Documents::SaveDocument> document;
    const auto result = codec.TryDecode(bytes, document);
    if (!result.Success) {
        std::cout << "result: " << Persistence::Serialization::ToString(result.Error);
        if (!result.Detail.empty()) {
            std::cout << ": " << result.Detail;
        }
        std::cout << "\n";
    }
    return document;
}

int Verify(const Options& options) {
    const auto bytes = ReadSave(options.Files[0]);
    // Printed before decoding, so the form and size are reported even when the keys or the decode
    // fail.
    std::cout << "file: " << options.Files[0] << "\n"
              << "form: " << (SaveFileProtection::IsProtected(bytes) ? "sealed" : "unsealed envelope") << "\n"
              << "bytes: " << bytes.size() << "\n";
    const auto document = Decode(bytes, options);
    if (!document) {
        return kUndecodable;
    }
    std::cout << "result: ok\n"
              << "kind: " << static_cast<unsigned>(document->Kind) << "\n"
              << "saveId: " << Quoted(document->SaveId) << "\n"
              << "ownerPlayerId: " << Quoted(document->OwnerPlayerId) << "\n"
              << "revision: " << document->Revision << "\n"
              << "savedAtUnixMilliseconds: " << document->SavedAtUnixMilliseconds << "\n"
              << "contentCatalogVersion: " << Quoted(document->ContentCatalogVersion) << "\n"
              << "contentCatalogHash: " << Quoted(document->ContentCatalogHash) << "\n"
              << "sections: " << document->Sections.size() << "\n";
    for (const auto& section : document->Sections) {
        std::cout << "  typeId " << section.TypeId << ", schema " << section.SchemaVersion << ", payload "
                  << section.Payload.size() << " bytes\n";
    }
    return kOk;
}

int Unseal(const Options& options) {
    const auto bytes = ReadSave(options.Files[0]);
    if (!SaveFileProtection::IsProtected(bytes)) {
        std::cerr << "not a sealed save file: " << options.Files[0] << "\n";
        return kUndecodable;
    }
    // The decoded document serves only as a check before any output is created; what gets written
    // comes from the original bytes, not from re-encoding it.
    if (!Decode(bytes, options)) {
        return kUndecodable;
    }
    bool legacy = false;
    WriteNew(options.Files[1], LoadKeys(options)->UnprotectOrLegacy(bytes, kMaxPlainBytes, legacy));
    return kOk;
}

int Seal(const Options& options) {
    const auto bytes = ReadSave(options.Files[0]);
    if (SaveFileProtection::IsProtected(bytes)) {
        std::cerr << "already sealed: " << options.Files[0] << "\n";
        return kUndecodable;
    }
    if (!Decode(bytes, options)) {
        return kUndecodable;
    }
    // Decode needed no keys for this unsealed input, so they are first loaded here. The argument
    // is evaluated before WriteNew runs, so a key error is reported ahead of an existing output.
    WriteNew(options.Files[1], LoadKeys(options)->Protect(bytes, kMaxPlainBytes));
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = Parse(argc, argv);
    if (!options) {
        return Usage();
    }
    try {
        if (options->Command == "verify") {
            return Verify(*options);
        }
        // Two branches are enough, since Parse lets through only verify, seal and unseal.
        return options->Command == "seal" ? Seal(*options) : Unseal(*options);
    } catch (const std::exception& error) {
        std::cerr << "pellowick-save-tool: " << error.what() << "\n";
        return kEnvironment;
    }
}
