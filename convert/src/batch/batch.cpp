// kq::convert::Batch: the public face of the batch's engine.
#include "batch_impl.h"

namespace kq::convert {

Batch::Batch(BatchOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Batch::~Batch() {
    // A batch started but not waited for is stopped and finished here, while impl_ still exists
    // for its workers.
    if (impl_->running) {
        impl_->stop();
        impl_->finish();
    }
}

std::optional<std::string> Batch::plan(const std::vector<std::string>& paths) { return impl_->plan(paths); }
bool Batch::expands_planned() const { return impl_->knownExpands; }

BatchSummary Batch::run(const Converter& converter, BatchSource& source, Emitted emitted) {
    // finish also runs when prepare declines, so the caller gets a summary either way.
    if (!impl_->prepare(converter, source, std::move(emitted))) return impl_->finish();
    // A single worker runs on the calling thread; with 4, the pool's threads run work(0) to
    // work(3).
    if (impl_->workers == 1) {
        impl_->work(0);
    } else {
        impl_->pool.reserve(impl_->workers);
        for (std::size_t w = 0; w < impl_->workers; ++w) impl_->pool.emplace_back([this, w] { impl_->work(w); });
    }
    return impl_->finish();
}

void Batch::start(const Converter& converter, BatchSource& source, Emitted emitted) {
    impl_->start(converter, source, std::move(emitted));
}

void Batch::stop() { impl_->stop(); }

BatchSummary Batch::wait() { return impl_->finish(); }

} // namespace kq::convert
