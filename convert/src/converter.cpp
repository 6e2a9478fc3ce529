// The library's entry: a Converter over one loaded module, and one call per
// document that reports every failure in its Result.
#include <dlfcn.h>

#include <new>
#include <system_error>

#include "codepage.h"
#include "document_conversion.h"
#include "input_source.h"
#include "kq/convert.h"
#include "kq/module.h"
#include "writer.h"

namespace kq::convert {

namespace {

// The text after "QZV_VER=" of the module's exported marker (one NUL byte,
// then the marker), or empty when the module has none.
std::string read_module_version(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr) return {};
    std::string text;
    if (auto* version = static_cast<const char* const*>(::dlsym(handle, "version"));
        version != nullptr && *version != nullptr) {
        text = *version + 1;
        if (auto eq = text.find('='); eq != std::string::npos) text.erase(0, eq + 1);
    }
    ::dlclose(handle);
    return text;
}

std::unique_ptr<detail::Writer> make_writer(const Output& output) {
    switch (output.kind) {
    case Output::Kind::Buffer: return std::make_unique<detail::Writer>(*output.string);
    case Output::Kind::Callback:
        return std::make_unique<detail::Writer>(output.chunk,
                                                output.name.empty() ? "the output" : output.name);
    case Output::Kind::Fd: break;
    }
    return std::make_unique<detail::Writer>(
        output.descriptor, output.name.empty() ? "fd " + std::to_string(output.descriptor) : output.name);
}

} // namespace

struct Converter::Impl {
    explicit Impl(const std::string& path)
        : module(path.empty() ? kq::Module::default_path() : path),
          version(read_module_version(module.path())) {}
    kq::Module module;
    std::string version;
    const detail::CodePage cp437 = *detail::CodePage::find(437);
    const detail::CodePage cp850 = *detail::CodePage::find(850);
    const detail::CodePage cp1252 = *detail::CodePage::find(1252);
    const detail::CodePage* codepage(int number) const {
        switch (number) {
        case 437: return &cp437;
        case 850: return &cp850;
        case 1252: return &cp1252;
        default: return nullptr;
        }
    }
};

Converter::Converter(const std::string& modulePath) : impl_(std::make_unique<Impl>(modulePath)) {}
Converter::~Converter() = default;

const std::string& Converter::module_version() const noexcept { return impl_->version; }

Result Converter::convert(const Input& input, const Output& output, const Options& options) const {
    Result result;
    result.metadata.codepage = options.codepage;
    result.metadata.moduleVersion = impl_->version;
    const std::string name = detail::input_name(input);
    auto failed = [&](Status status, std::string error) {
        result.status = status;
        result.error = std::move(error);
        return result;
    };
    const detail::CodePage* cp = impl_->codepage(options.codepage);
    if (cp == nullptr)
        return failed(Status::BadOptions,
                      "code page " + std::to_string(options.codepage) + ": must be 437, 850 or 1252");
    try {
        detail::OpenedInput in = detail::open_input(input, name, options.maxBytes);
        result.bytesIn = result.metadata.bytesIn = in.size;
        std::unique_ptr<detail::Writer> out = make_writer(output);
        const detail::SinkSettings settings{options.format, cp, options.standalone,
                                            options.title.empty() ? name : options.title,
                                            options.tables};
        try {
            kq::ReadEnd end = detail::convert(impl_->module, *in.file, name, *out, settings);
            result.metadata.textEnd = end == kq::ReadEnd::TextEnd ? TextEnd::EndLine : TextEnd::EndOfInput;
        } catch (...) {
            result.charsOut = out->chars();
            throw;
        }
        result.charsOut = out->chars();
    } catch (const detail::InputFailure& e) {
        return failed(e.status(), e.what());
    } catch (const detail::OutputError& e) {
        return failed(Status::OutputError, e.what());
    } catch (const std::system_error& e) {
        return failed(Status::InputError, e.what());
    } catch (const std::bad_alloc&) {
        return failed(Status::InputError, name + ": out of memory");
    } catch (const std::exception& e) {
        // What an output callback threw.
        return failed(Status::OutputError, e.what());
    }
    return result;
}

} // namespace kq::convert
