// Shared ownership of one GL object name. The GL context keeps one reference in its registry
// and every resource that uses the object keeps another; the object is deleted only by the
// context's garbage collection, once the registry's reference is the last one. Everything GL
// happens on the main thread, so the count is a plain integer.
#pragma once

#include "gl/gl_functions.hpp"

#include <memory>
#include <utility>

namespace druvel::gl {

class GlHandle {
  public:
    GlHandle() = default; // holds no object
    explicit GlHandle(GLuint name) : record_(new Record{name, 1}) {}

    GlHandle(const GlHandle& other) : record_(other.record_)
    {
        if (record_ != nullptr) ++record_->count;
    }
    GlHandle(GlHandle&& other) noexcept : record_(std::exchange(other.record_, nullptr)) {}
    GlHandle& operator=(GlHandle other) noexcept
    {
        std::swap(record_, other.record_);
        return *this;
    }
    ~GlHandle() { reset(); }

    // Lets go of this reference; the GL object itself is left alone.
    void reset()
    {
        if (record_ != nullptr && --record_->count == 0) delete record_;
        record_ = nullptr;
    }

    GLuint name() const { return record_ != nullptr ? record_->name : 0; }
    // How many references share the object, this one included (0 when empty).
    long use_count() const { return record_ != nullptr ? record_->count : 0; }
    explicit operator bool() const { return record_ != nullptr; }

  private:
    struct Record {
        GLuint name;
        long count;
    };
    Record* record_ = nullptr;
};

// The loaded entry points, shared by the context and by every program, mesh and texture, so the
// table outlives the last of them.
using SharedGlFunctions = std::shared_ptr<const GlFunctions>;

} // namespace druvel::gl
