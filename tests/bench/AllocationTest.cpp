// The request/reply path allocates nothing: this binary replaces the global
// operator new (every form of it) with one that counts, on the thread that asks,
// while counting is switched on, and runs data requests against the scripted peer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "FakeEcrServer.h"
#include "protocol/EcrClasses.h"

namespace {

// Only the test thread counts; the peer's thread and gtest allocate freely.
thread_local bool counting = false;
thread_local long allocations = 0;

void* Allocate(std::size_t size) {
    if (counting) ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (counting) ++allocations;
    const auto align = static_cast<std::size_t>(alignment);
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

void* OrThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t n) { return OrThrow(Allocate(n)); }
void* operator new[](std::size_t n) { return OrThrow(Allocate(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return OrThrow(AllocateAligned(n, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return OrThrow(AllocateAligned(n, a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return AllocateAligned(n, a); }
// Every form above allocates with malloc, so every form here frees with free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Counts the allocations of the calling thread for as long as it lives.
class AllocationCount {
public:
    AllocationCount() {
        allocations = 0;
        counting = true;
    }
    ~AllocationCount() { counting = false; }
    long Count() const { return allocations; }
};

constexpr int Requests = 1000;

TEST(AllocationTest, CounterSeesAnAllocation) {
    AllocationCount count;
    auto text = std::make_unique<std::string>(100, 'x');
    EXPECT_GE(count.Count(), 1);
}

// Each case: how many transient replies (code 10) come before every answer.
class ReadDataAllocation : public ::testing::TestWithParam<int> {};

TEST_P(ReadDataAllocation, ThousandRequestsAfterTheFirstAllocateNothing) {
    const int transient = GetParam();
    FakeEcrServer server;
    server.Reply(0);
    for (int i = 1; i <= Requests + 1; ++i) {
        for (int t = 0; t < transient; ++t) server.Reply(10);
        server.Reply(0, "35;" + std::to_string(i) + ";line one;line two;line three;line four;");
    }
    server.Stall();
    server.Run();

    TEcrCommands commands;
    commands.Open("127.0.0.1", server.Port(), "", 1);
    ShortString data;
    commands.ReadData(35, 1, data, ShortString::Capacity);
    long counted = 0;
    {
        AllocationCount count;
        for (std::int32_t index = 2; index <= Requests + 1; ++index)
            commands.ReadData(35, index, data, ShortString::Capacity);
        counted = count.Count();
    }
    commands.Close();
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(data.view(), "line one;line two;line three;line four;");
}

INSTANTIATE_TEST_SUITE_P(Replies, ReadDataAllocation, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "AfterATransientCode" : "Plain"; });

}  // namespace
