// Writes the seed corpus of the fuzz targets: every built document and every
// document (*.tw) of the folders given, e.g. samples/ and a few that twgen
// wrote, each behind a few host configurations.
//   kq_fuzz_seeds OUTDIR [FOLDER...]  ->  OUTDIR/document/*, OUTDIR/resume/*
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "documents.h"
#include "host_config.h"

namespace {

using kqrobust::FaultOp;
using kqrobust::HostConfig;

// The name ends the seed's file name, so it must differ within one target's list, or a later seed
// would overwrite an earlier one.
struct NamedConfig {
    const char* name;
    HostConfig config;
};

HostConfig make(uint32_t maxRead, bool optionFails, uint32_t kib, uint8_t stopMask) {
    HostConfig c;
    c.maxRead = maxRead;
    c.optionFails = optionFails;
    c.bufferKib = kib;
    c.stopMask = stopMask;
    return c;
}

// One host runs without a fault, so its reads get past the early calls where the other two fail:
// Read with faultAt 3, Seek with faultAt 2.
std::vector<NamedConfig> document_configs() {
    HostConfig readFault = make(7, false, 1, 0x55);
    readFault.faultOp = FaultOp::Read;
    readFault.faultAt = 3;
    readFault.readOverclaims = true;
    HostConfig seekFault = make(1, true, 0, 0x0F);
    seekFault.faultOp = FaultOp::Seek;
    seekFault.faultAt = 2;
    seekFault.faultPersistent = true;
    seekFault.has64 = false;
    return {{"bytewise-stops", make(1, false, 1, 0xFF)}, {"read-fault", readFault}, {"seek-fault", seekFault}};
}

// No fault is set here, because the resume target does not use them; these hosts differ in read
// size and in how they answer the module.
std::vector<NamedConfig> resume_configs() {
    HostConfig tellNothing = make(3, false, 1, 0xFF);
    tellNothing.tellStoresNothing = true;
    tellNothing.getInfoAnswer = 1;
    tellNothing.stopAnswer = 0x10001;
    tellNothing.extra = 1;
    return {{"every-break", make(0, true, 0, 0xFF)}, {"tell-nothing", tellNothing}};
}

// The configuration bytes must come first, since the targets parse them off the front of the
// input; the document follows unchanged. An existing seed of the same name is replaced.
bool write_seed(const std::filesystem::path& path, const HostConfig& c, const std::vector<uint8_t>& doc) {
    std::vector<uint8_t> bytes = kqrobust::encode_config(c);
    bytes.insert(bytes.end(), doc.begin(), doc.end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed and the write without effect, so that case returns
    // false here too.
    return static_cast<bool>(out);
}

} // namespace

// Each document yields five files, three under document/ and two under resume/: a document named a
// gives document/a-read-fault, resume/a-every-break and so on. The exit code is 2 without OUTDIR
// and 1 at the first seed that fails, leaving those already written.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: kq_fuzz_seeds OUTDIR [FOLDER...]\n", stderr);
        return 2;
    }
    std::vector<kqrobust::NamedDocument> docs = kqrobust::built_documents();
    for (int i = 2; i < argc; ++i) {
        for (auto& d : kqrobust::documents_in(argv[i])) docs.push_back(std::move(d));
    }
    const std::filesystem::path out = argv[1];
    const std::pair<const char*, std::vector<NamedConfig>> targets[] = {
        {"document", document_configs()}, {"resume", resume_configs()}};
    for (const auto& [target, configs] : targets) {
        std::filesystem::create_directories(out / target);
        for (const auto& d : docs) {
            for (const NamedConfig& c : configs) {
                std::filesystem::path path = out / target / (d.name + "-" + c.name);
                if (!write_seed(path, c.config, d.bytes)) {
                    std::fprintf(stderr, "kq_fuzz_seeds: cannot write %s\n", path.c_str());
                    return 1;
                }
            }
        }
    }
    return 0;
}
