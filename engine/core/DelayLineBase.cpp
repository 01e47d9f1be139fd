#include "engine/core/DelayLineBase.h"

namespace dsp
{
template class DelayLineBase<float>;
} // namespace dsp
