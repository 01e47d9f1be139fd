#pragma once

#include <cstdint>
#include <utility>

namespace dsp
{
// A module that tells a list of observers about parameter changes. After the module's own
// SetParameter or SetParameterPlain work, every observer is called in list order with the index and
// the resulting normalised value, changed or not. Observers are linked intrusively; the module
// detaches them all when it is destroyed.
template <typename Base>
class Observable : public Base
{
public:
    class Observer
    {
    public:
        virtual ~Observer()
        {
            if (mObserved != nullptr)
                mObserved->RemoveObserver(*this);
        }
        virtual void ParameterChanged(uint32_t index, float normalizedValue) = 0;

    private:
        friend class Observable;
        Observer* mNext = nullptr;
        Observable* mObserved = nullptr;
    };

    using Base::Base;

    ~Observable() override
    {
        Observer* observer = mFirstObserver;
        while (observer != nullptr)
        {
            Observer* next = observer->mNext;
            observer->mNext = nullptr;
            observer->mObserved = nullptr;
            observer = next;
        }
        mFirstObserver = nullptr;
    }

    // Appends an observer at the end of the list (construction or set-up time, not while rendering
    // on another thread). An observer watches one module at a time.
    void AddObserver(Observer& observer)
    {
        if (observer.mObserved != nullptr)
            return;
        observer.mObserved = this;
        observer.mNext = nullptr;
        Observer** link = &mFirstObserver;
        while (*link != nullptr)
            link = &(*link)->mNext;
        *link = &observer;
    }

    void RemoveObserver(Observer& observer)
    {
        for (Observer** link = &mFirstObserver; *link != nullptr; link = &(*link)->mNext)
        {
            if (*link == &observer)
            {
                *link = observer.mNext;
                observer.mNext = nullptr;
                observer.mObserved = nullptr;
                return;
            }
        }
    }

    bool SetParameter(uint32_t index, float normalizedValue) override
    {
        const bool result = Base::SetParameter(index, normalizedValue);
        NotifyObservers(index, normalizedValue);
        return result;
    }

    bool SetParameterPlain(uint32_t index, float plainValue) override
    {
        const bool result = Base::SetParameterPlain(index, plainValue);
        if (mFirstObserver != nullptr && index < this->GetParameterCount())
            NotifyObservers(index, this->Parameter(index).GetNormalized());
        return result;
    }

protected:
    void NotifyObservers(uint32_t index, float normalizedValue)
    {
        for (Observer* observer = mFirstObserver; observer != nullptr; observer = observer->mNext)
            observer->ParameterChanged(index, normalizedValue);
    }

private:
    Observer* mFirstObserver = nullptr;
};
} // namespace dsp
