// Micro benchmarks of the request/reply path: the block and field helpers, and one
// data request over loopback (ReadData: MakeBlock, send, receive, SplitBlock and
// CutField, through the channel's Transact).
#include <benchmark/benchmark.h>

#include <string>

#include "LoopbackResponder.h"
#include "protocol/EcrClasses.h"
#include "protocol/Tools.h"

namespace {

// A data reply as the simulator sends it: the two leading fields, four lines.
const std::string ReplyPayload =
    "35;1234;"
    "Kassa 1   Chek N 000123          ;"
    "Moloko 3.2% 1l       1 x 89.90   ;"
    "Khleb rzhanoy        2 x 45.00   ;"
    "ITOGO                    179.90  ;";
// That reply as a block: SET 5, data command 4, ECR 1, code 0.
const TBlock ReplyBlock = MakeBlock(5, 4, 0, 1, 0, ShortString(ReplyPayload));

void BM_MakeBlock(benchmark::State& state) {
    const ShortString payload("35;1234;");
    for (auto _ : state) {
        TBlock block = MakeBlock(5, 4, 0, 1, 0, payload);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_MakeBlock);

void BM_SplitBlock(benchmark::State& state) {
    std::uint8_t set, command, third, ecr, code;
    ShortString payload;
    for (auto _ : state) {
        SplitBlock(ReplyBlock, set, command, third, ecr, code, payload, ShortString::Capacity);
        benchmark::DoNotOptimize(payload);
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(BM_SplitBlock);

// Field 6 is the last line of a reply: the longest walk the read job makes.
void BM_GetField(benchmark::State& state) {
    const ShortString text(ReplyPayload);
    const auto n = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        ShortString field = GetField(text, n);
        benchmark::DoNotOptimize(field);
    }
}
BENCHMARK(BM_GetField)->Arg(1)->Arg(6);

// What ReadData does to every reply: cut the two leading fields.
void BM_CutField(benchmark::State& state) {
    const ShortString reply(ReplyPayload);
    for (auto _ : state) {
        ShortString text = reply;
        ShortString first = CutField(text, 1);
        ShortString second = CutField(text, 1);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(second);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_CutField);

void BM_TransactLoopback(benchmark::State& state) {
    LoopbackResponder server(ReplyBlock);
    TEcrCommands commands;
    commands.Open("127.0.0.1", server.Port(), "", 1);
    ShortString data;
    // The responder sends the one reply, for index 1234: a reply is checked to
    // be for the index asked.
    for (auto _ : state) {
        commands.ReadData(35, 1234, data, ShortString::Capacity);
        benchmark::DoNotOptimize(data);
    }
    commands.Close();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransactLoopback)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
