#include "wrapperlib/src/Remote/MessageThreadRunner.h"

#include <juce_events/juce_events.h>

namespace WrapperLib
{
namespace
{
class JuceMessageThreadRunner : public IMessageThreadRunner
{
public:
    bool IsAvailable() override { return juce::MessageManager::getInstanceWithoutCreating() != nullptr; }
    bool IsMessageThread() override
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        return manager != nullptr && manager->isThisTheMessageThread();
    }
    bool Post(std::function<void()> task) override
    {
        if (!IsAvailable())
            return false;
        return juce::MessageManager::callAsync(std::move(task));
    }
};
} // namespace

std::shared_ptr<IMessageThreadRunner> MakeJuceMessageThreadRunner()
{
    return std::make_shared<JuceMessageThreadRunner>();
}
} // namespace WrapperLib
