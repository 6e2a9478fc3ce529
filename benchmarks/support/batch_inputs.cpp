/*
 * Writes numbered documents one after another and their paths to a list, adding up the sizes the
 * generator reports.
 */
#include "batch_inputs.h"

#include <fstream>
#include <stdexcept>

#include "documents.h"

namespace kqbench {

BatchInputs write_batch(const std::string& folder, int count, uint64_t size) {
    BatchInputs batch;
    batch.list = folder + "/inputs.list";
    std::ofstream list(batch.list);
    for (int i = 1; i <= count; ++i) {
        const std::string path = folder + "/doc" + std::to_string(i) + ".tw";
        batch.bytes += write_document(path, size, static_cast<uint64_t>(i));
        list << path << '\n';
    }
    batch.count = count;
    // Stream errors stick, so this check also catches a failed open or earlier write.
    if (!list.flush()) throw std::runtime_error(batch.list + ": cannot write");
    return batch;
}

} // namespace kqbench
