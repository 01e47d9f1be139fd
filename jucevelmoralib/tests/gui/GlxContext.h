#pragma once
// A GLX context of the test's own on a small pbuffer of the display, for code that expects a context current
// on its thread. Kept apart from the toolkit's OpenGL headers, which GLX's would clash with.

#include <memory>

namespace testgl
{
class GlxContext
{
public:
    GlxContext();
    ~GlxContext();
    GlxContext(const GlxContext&) = delete;
    GlxContext& operator=(const GlxContext&) = delete;

    // False when the display offers no pbuffer context.
    bool MakeCurrent();
    // Whether this context is current on the calling thread.
    bool IsCurrent() const;

private:
    struct State;
    std::unique_ptr<State> mState;
};
} // namespace testgl
