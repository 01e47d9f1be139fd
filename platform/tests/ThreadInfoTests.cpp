/*
 * Compares a thread's scheduling before and after the raise: either it is SCHED_FIFO at the top
 * priority, or policy and priority are unchanged.
 */
#include "platform/ThreadInfo.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <thread>

TEST(ThreadInfo, RaisedPriorityIsRealTimeOrTheSchedulingStaysAsItWas)
{
    // The raise acts on the calling thread, so a thread of its own keeps the test runner's
    // scheduling untouched.
    std::thread probe([] {
        int before = 0;
        sched_param beforeParameters {};
        ASSERT_EQ(pthread_getschedparam(pthread_self(), &before, &beforeParameters), 0);

        const bool raised = platform::RaiseCurrentThreadToHighestPriority();

        int after = 0;
        sched_param afterParameters {};
        ASSERT_EQ(pthread_getschedparam(pthread_self(), &after, &afterParameters), 0);
        EXPECT_EQ(platform::CurrentThreadIsRealTime(), raised);
        if (raised)
        {
            EXPECT_EQ(after, SCHED_FIFO);
            EXPECT_EQ(afterParameters.sched_priority, sched_get_priority_max(SCHED_FIFO));
        }
        else
        {
            // A refused raise, as for a process without the privilege, must leave nothing half
            // changed.
            EXPECT_EQ(after, before);
            EXPECT_EQ(afterParameters.sched_priority, beforeParameters.sched_priority);
        }
    });
    probe.join();
}
