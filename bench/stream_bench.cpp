//===- bench/stream_bench.cpp - Saving and loading trees beside cereal and a hand-written bound
//-===//
//
// Trees of three shapes (wide: a root with k children of k children each; bushy: every node in
// level order gets 1 to 8 children; chain), at 10^6 and 10^7 nodes, are saved and loaded by
//   ours    WriteCollectionToStream into a TMemoryStream, whose bytes are copied out into a
//           std::string (DataString), and ReadCollectionFromStream from a TBytesStream over
//           that string (no copy in), into TSampleNode nodes (published Caption and Weight),
//           as a user who wants a std::string of the bytes would (a TStringStream hands its
//           string over without that copy: see bench/peers/quorvel_inplace.cpp);
//   cereal  its binary archive on a plain node {caption, weight, children as
//           std::vector<std::unique_ptr<node>>}, written to a std::ostringstream whose string is
//           taken out (one copy, as its users get bytes), read through a stream buffer over the
//           bytes (no copy);
//   hand    a hand-written pre-order format on the same plain nodes (varint caption length,
//           caption, 4-byte weight, varint child count) with an explicit work list: the bound.
// Both kinds of tree are allocated in pre-order, as a reader of a pre-order file allocates them,
// with the same captions (1 to 8 characters) and weights. Times are the medians over the rounds
// after an untimed first one; counters give ns per node, the ratios ours / cereal and ours /
// hand, bytes of the image per node, the bytes a node of ours takes (built by `Add`, loaded: its
// block of the node pool and what the heap holds for it, from glibc's statistics, so that every
// benchmark of the program counts alike), and the peak memory above the source tree over three
// rounds of save and load, ours and cereal's, each in a fresh process of its own (in this one,
// memory that an earlier benchmark left to the allocator or to the node pool would be reused and
// hide the peak). When the benchmarks are done, the program prints them as one table.
// cereal recurses per level: its chains run on a thread with a large stack, and its chain of
// 10^7 is left out (it needs more stack than that).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cereal/archives/binary.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "MemoryInUse.h"
#include "Treecoll.h"
#include "host/classes/ByteOrder.h"
#include "tools/treecoll/SampleNode.h"

namespace {

using Clock = std::chrono::steady_clock;
using Treecoll::TTreeCollection;

// ---- The shapes, as child counts in level order ------------------------------------------

enum class TShapeKind { Wide, Bushy, Chain };

// Node q's children are the nodes First[q] .. First[q] + Count[q] - 1 (level order).
struct TShape {
  std::vector<int32_t> First;
  std::vector<int32_t> Count;
  int64_t Nodes() const { return static_cast<int64_t>(Count.size()); }
};

TShape MakeShape(TShapeKind S, int64_t N) {
  TShape shape;
  shape.First.reserve(static_cast<std::size_t>(N) + 1);
  shape.Count.reserve(static_cast<std::size_t>(N) + 1);
  int64_t made = 1;
  const auto give = [&](int64_t Children) {
    shape.First.push_back(static_cast<int32_t>(made));
    shape.Count.push_back(static_cast<int32_t>(Children));
    made += Children;
  };
  switch (S) {
    case TShapeKind::Wide: {
      const auto k = static_cast<int64_t>(std::llround(std::sqrt(static_cast<double>(N))));
      give(k);
      for (int64_t i = 0; i < k; ++i) give(k);
      for (int64_t i = 0; i < k * k; ++i) give(0);
      break;
    }
    case TShapeKind::Bushy: {
      std::mt19937 rng(12345);
      std::uniform_int_distribution<int64_t> fanout(1, 8);
      for (int64_t q = 0; q < N; ++q) give(std::min<int64_t>(fanout(rng), N - made));
      break;
    }
    case TShapeKind::Chain:
      for (int64_t q = 0; q < N; ++q) give(q + 1 < N ? 1 : 0);
      break;
  }
  return shape;
}

std::string CaptionOf(int64_t Id) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
  auto h = static_cast<uint64_t>(Id) * 0x9E3779B97F4A7C15ull;
  std::string caption(1 + h % 8, 'a');
  for (char& c : caption) {
    h = h * 6364136223846793005ull + 1442695040888963407ull;
    c = kLetters[(h >> 33) % 26];
  }
  return caption;
}

int32_t WeightOf(int64_t Id) {
  return static_cast<int32_t>(static_cast<uint64_t>(Id) * 2654435761u % 2000001u) - 1000000;
}

// Visits the shape in pre-order with an explicit stack: `Make(id, parent)` returns the new
// node, which becomes the parent of the ids below it.
template <class Node, class MakeNode>
void InPreOrder(const TShape& S, Node* Root, MakeNode&& Make) {
  struct TItem {
    int32_t Id;
    Node* Parent;
  };
  std::vector<TItem> stack;
  const auto push = [&](int32_t Id, Node* Parent) {
    for (int32_t c = S.Count[Id]; c-- > 0;) stack.push_back({S.First[Id] + c, Parent});
  };
  push(0, Root);
  while (!stack.empty()) {
    const TItem item = stack.back();
    stack.pop_back();
    push(item.Id, Make(item.Id, item.Parent));
  }
}

// ---- The plain model for cereal and the hand-written format ----------------------------------

struct TPlainNode {
  std::string Caption;
  int32_t Weight = 0;
  std::vector<std::unique_ptr<TPlainNode>> Children;

  TPlainNode() = default;
  TPlainNode(const TPlainNode&) = delete;
  TPlainNode& operator=(const TPlainNode&) = delete;
  // Without recursion, so that chains of any length go.
  ~TPlainNode() {
    std::vector<std::unique_ptr<TPlainNode>> work = std::move(Children);
    while (!work.empty()) {
      std::unique_ptr<TPlainNode> n = std::move(work.back());
      work.pop_back();
      for (auto& c : n->Children) work.push_back(std::move(c));
      n->Children.clear();
    }
  }

  template <class Archive>
  void serialize(Archive& Ar) {
    Ar(Caption, Weight, Children);
  }
};

std::unique_ptr<TPlainNode> BuildPlain(const TShape& S) {
  auto root = std::make_unique<TPlainNode>();
  root->Caption = CaptionOf(0);
  root->Weight = WeightOf(0);
  InPreOrder(S, root.get(), [&](int32_t Id, TPlainNode* Parent) {
    auto node = std::make_unique<TPlainNode>();
    node->Caption = CaptionOf(Id);
    node->Weight = WeightOf(Id);
    Parent->Children.push_back(std::move(node));
    return Parent->Children.back().get();
  });
  return root;
}

std::unique_ptr<TSampleNode> BuildOurs(const TShape& S) {
  auto root = std::make_unique<TSampleNode>(nullptr);
  root->SetCaption(CaptionOf(0));
  root->SetWeight(WeightOf(0));
  InPreOrder(S, static_cast<TTreeCollection*>(root.get()),
             [&](int32_t Id, TTreeCollection* Parent) {
               auto* node = static_cast<TSampleNode*>(Parent->Add(CaptionOf(Id), "TSampleNode"));
               node->SetWeight(WeightOf(Id));
               return static_cast<TTreeCollection*>(node);
             });
  return root;
}

// A read-only stream buffer over bytes the caller keeps.
class TViewBuffer : public std::streambuf {
 public:
  explicit TViewBuffer(const std::string& Bytes) {
    char* begin = const_cast<char*>(Bytes.data());
    setg(begin, begin, begin + Bytes.size());
  }
};

// ---- The hand-written format ---------------------------------------------------------------

void PutVarint(std::string& Out, uint64_t V) {
  while (V >= 0x80) {
    Out.push_back(static_cast<char>(V | 0x80));
    V >>= 7;
  }
  Out.push_back(static_cast<char>(V));
}

std::string HandSave(const TPlainNode& Root) {
  std::string out;
  std::vector<const TPlainNode*> stack{&Root};
  while (!stack.empty()) {
    const TPlainNode* n = stack.back();
    stack.pop_back();
    PutVarint(out, n->Caption.size());
    out.append(n->Caption);
    uint8_t bytes[4];
    host::StoreLE32(bytes, static_cast<uint32_t>(n->Weight));
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    PutVarint(out, n->Children.size());
    for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) stack.push_back(it->get());
  }
  return out;
}

struct THandReader {
  const std::string& In;
  std::size_t Pos = 0;
  uint64_t Varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (Pos >= In.size()) throw std::runtime_error("hand: cut short");
      const auto b = static_cast<uint8_t>(In[Pos++]);
      v |= uint64_t{b & 0x7Fu} << shift;
      if (b < 0x80) return v;
    }
    throw std::runtime_error("hand: bad varint");
  }
  void Node(TPlainNode& N, std::size_t& Children) {
    const uint64_t n = Varint();
    if (n > In.size() - Pos || In.size() - Pos - n < 4) throw std::runtime_error("hand: cut short");
    N.Caption.assign(In, Pos, n);
    Pos += n;
    N.Weight =
        static_cast<int32_t>(host::LoadLE32(reinterpret_cast<const uint8_t*>(In.data()) + Pos));
    Pos += 4;
    Children = Varint();
  }
};

std::unique_ptr<TPlainNode> HandLoad(const std::string& Bytes) {
  THandReader reader{Bytes};
  auto root = std::make_unique<TPlainNode>();
  struct TFrame {
    TPlainNode* Node;
    std::size_t Remaining;
  };
  std::vector<TFrame> stack(1, {root.get(), 0});
  reader.Node(*root, stack.back().Remaining);
  root->Children.reserve(stack.back().Remaining);
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.Remaining == 0) {
      stack.pop_back();
      continue;
    }
    --top.Remaining;
    top.Node->Children.push_back(std::make_unique<TPlainNode>());
    TPlainNode* child = top.Node->Children.back().get();
    std::size_t count = 0;
    reader.Node(*child, count);
    if (count > 0) {
      child->Children.reserve(count);
      stack.push_back({child, count});
    }
  }
  return root;
}

// ---- Measuring -------------------------------------------------------------------------------

// Runs `Work` on a thread with a 2 GiB stack (reserved, used only as far as cereal goes).
void OnLargeStack(const std::function<void()>& Work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{2} << 30);
  pthread_t thread;
  auto* work = new std::function<void()>(Work);
  pthread_create(
      &thread, &attr,
      [](void* Arg) -> void* {
        std::unique_ptr<std::function<void()>> w(static_cast<std::function<void()>*>(Arg));
        (*w)();
        return nullptr;
      },
      work);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

double Seconds(Clock::duration D) {
  return std::chrono::duration<double>(D).count();
}

// The resident memory of the process, and its peak since the last `ResetPeak`, in bytes.
int64_t StatusBytes(const char* Field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(Field, 0) == 0) return std::stoll(line.substr(std::string(Field).size())) * 1024;
  }
  return 0;
}
int64_t Resident() {
  return StatusBytes("VmRSS:");
}
int64_t Peak() {
  return StatusBytes("VmHWM:");
}
void ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

struct TTimes {
  std::vector<double> Save;
  std::vector<double> Load;
  int64_t Bytes = 0;
  static double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
  }
  // Keeps the figures of a round that saved between `T0` and `T1` and loaded until `T2`; the
  // untimed first round passes no `Into`.
  static void Record(TTimes* Into, Clock::time_point T0, Clock::time_point T1, Clock::time_point T2,
                     size_t ImageBytes) {
    if (Into == nullptr) return;
    Into->Save.push_back(Seconds(T1 - T0));
    Into->Load.push_back(Seconds(T2 - T1));
    Into->Bytes = static_cast<int64_t>(ImageBytes);
  }
};

// One side: `Round(timed)` saves and loads once and returns {save s, load s, bytes}.
template <class RoundFn>
TTimes Measure(int Rounds, RoundFn&& Round) {
  TTimes times;
  Round(nullptr);  // untimed first round
  for (int r = 0; r < Rounds; ++r) Round(&times);
  return times;
}

void OursRound(TSampleNode* Root, TTimes* Into) {
  const auto t0 = Clock::now();
  std::string bytes;
  {
    host::TMemoryStream out;
    Treecoll::WriteCollectionToStream(Root, &out);
    bytes = out.DataString();
  }
  const auto t1 = Clock::now();
  auto loaded = std::make_unique<TSampleNode>(nullptr);
  host::TBytesStream in(bytes);
  Treecoll::ReadCollectionFromStream(loaded.get(), &in);
  const auto t2 = Clock::now();
  TTimes::Record(Into, t0, t1, t2, bytes.size());
}

void CerealRound(const TPlainNode& Root, TTimes* Into) {
  OnLargeStack([&] {
    const auto t0 = Clock::now();
    std::ostringstream out;
    {
      cereal::BinaryOutputArchive archive(out);
      archive(Root);
    }
    const std::string bytes = std::move(out).str();
    const auto t1 = Clock::now();
    TPlainNode loaded;
    {
      TViewBuffer buffer(bytes);
      std::istream in(&buffer);
      cereal::BinaryInputArchive archive(in);
      archive(loaded);
    }
    const auto t2 = Clock::now();
    TTimes::Record(Into, t0, t1, t2, bytes.size());
  });
}

void HandRound(const TPlainNode& Root, TTimes* Into) {
  const auto t0 = Clock::now();
  const std::string bytes = HandSave(Root);
  const auto t1 = Clock::now();
  const std::unique_ptr<TPlainNode> loaded = HandLoad(bytes);
  const auto t2 = Clock::now();
  TTimes::Record(Into, t0, t1, t2, bytes.size());
}

const char* const kShapeNames[] = {"wide", "bushy", "chain"};

void RegisterClasses() {
  Treecoll::RegisterTreeCollectionWithHost();
  host::RegisterClass(TSampleNode::StaticClass());
}

// ---- Peak memory, in a process of its own ------------------------------------------------

constexpr int kPeakRounds = 3;

// In the process that `PeakOf` starts: builds the source tree of one side, then prints the
// peak memory above it over three rounds of save and load, in bytes.
int PrintPeak(std::string_view Side, int Shape, int64_t N) {
  RegisterClasses();
  const TShape shape = MakeShape(static_cast<TShapeKind>(Shape), N);
  int64_t peak = 0;
  const auto measure = [&](const auto& Round) {
    malloc_trim(0);
    const int64_t base = Resident();
    ResetPeak();
    for (int r = 0; r < kPeakRounds; ++r) Round();
    peak = Peak() - base;
  };
  if (Side == "ours") {
    const std::unique_ptr<TSampleNode> root = BuildOurs(shape);
    measure([&] { OursRound(root.get(), nullptr); });
  } else {
    const std::unique_ptr<TPlainNode> root = BuildPlain(shape);
    measure([&] { CerealRound(*root, nullptr); });
  }
  std::printf("%lld\n", static_cast<long long>(peak));
  std::fflush(stdout);
  std::_Exit(0);  // the source tree is not measured: no need to take it down
}

// The peak memory in MiB that `PrintPeak` reports from a fresh run of this program; 0 when the
// run fails.
double PeakOf(const char* Side, TShapeKind S, int64_t N) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 0;
  self[length] = 0;
  const std::string command = std::string("'") + self + "' --peak-of " + Side + " " +
                              std::to_string(static_cast<int>(S)) + " " + std::to_string(N);
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return 0;
  long long bytes = 0;
  if (std::fscanf(child, "%lld", &bytes) != 1) bytes = 0;
  pclose(child);
  return static_cast<double>(bytes) / (1 << 20);
}

// ---- The benchmark and its table -----------------------------------------------------------

struct TStreamRow {
  std::string Tree;
  double Save[3];  // ns per node: ours, cereal, hand (0: not run)
  double Load[3];
  double Image[2];  // bytes per node: ours, cereal
  double NodeAdded;
  double NodeLoaded;
  double PeakMiB[2];  // ours, cereal
};

std::vector<TStreamRow>& StreamRows() {
  static std::vector<TStreamRow> rows;
  return rows;
}

void BM_TreeStream(benchmark::State& State, TShapeKind S, int64_t N) {
  RegisterClasses();
  const TShape shape = MakeShape(S, N);
  const auto nodes = static_cast<double>(shape.Nodes());
  const int rounds = N > 2'000'000 ? 3 : 5;
  const bool withCereal = !(S == TShapeKind::Chain && N > 2'000'000);
  TTimes ours;
  TTimes cereal;
  TTimes hand;
  double builtBytes = 0;
  double loadedBytes = 0;
  for (auto _ : State) {
    {
      const double before = quorvelbench::MemoryInUse();
      const std::unique_ptr<TSampleNode> root = BuildOurs(shape);
      builtBytes = (quorvelbench::MemoryInUse() - before) / nodes;
      {
        host::TStringStream out;
        Treecoll::WriteCollectionToStream(root.get(), &out);
        const std::string bytes = out.TakeString();
        const double beforeLoad = quorvelbench::MemoryInUse();
        TSampleNode loaded(nullptr);
        host::TBytesStream in(bytes);
        Treecoll::ReadCollectionFromStream(&loaded, &in);
        loadedBytes = (quorvelbench::MemoryInUse() - beforeLoad) / nodes;
      }
      ours = Measure(rounds, [&](TTimes* Into) { OursRound(root.get(), Into); });
    }
    std::unique_ptr<TPlainNode> plain = BuildPlain(shape);
    if (withCereal) cereal = Measure(rounds, [&](TTimes* Into) { CerealRound(*plain, Into); });
    hand = Measure(rounds, [&](TTimes* Into) { HandRound(*plain, Into); });
  }
  const double peak = PeakOf("ours", S, N);
  const double cerealPeak = withCereal ? PeakOf("cereal", S, N) : 0;
  const auto perNode = [&](const std::vector<double>& V) {
    return TTimes::Median(V) * 1e9 / nodes;
  };
  const auto ratio = [&](const std::vector<double>& A, const std::vector<double>& B) {
    return B.empty() ? 0.0 : TTimes::Median(A) / TTimes::Median(B);
  };
  State.counters["nodes"] = nodes;
  State.counters["save_ns"] = perNode(ours.Save);
  State.counters["load_ns"] = perNode(ours.Load);
  State.counters["cereal_save_ns"] = perNode(cereal.Save);
  State.counters["cereal_load_ns"] = perNode(cereal.Load);
  State.counters["hand_save_ns"] = perNode(hand.Save);
  State.counters["hand_load_ns"] = perNode(hand.Load);
  State.counters["save_x_cereal"] = ratio(ours.Save, cereal.Save);
  State.counters["load_x_cereal"] = ratio(ours.Load, cereal.Load);
  State.counters["save_x_hand"] = ratio(ours.Save, hand.Save);
  State.counters["load_x_hand"] = ratio(ours.Load, hand.Load);
  State.counters["image_B"] = static_cast<double>(ours.Bytes) / nodes;
  State.counters["cereal_image_B"] = static_cast<double>(cereal.Bytes) / nodes;
  State.counters["node_B_added"] = builtBytes;
  State.counters["node_B_loaded"] = loadedBytes;
  State.counters["peak_MiB"] = peak;
  State.counters["cereal_peak_MiB"] = cerealPeak;
  const std::string size = N < 10'000'000 ? "10^6" : "10^7";
  StreamRows().push_back(
      {std::string(kShapeNames[static_cast<int>(S)]) + " " + size,
       {perNode(ours.Save), perNode(cereal.Save), perNode(hand.Save)},
       {perNode(ours.Load), perNode(cereal.Load), perNode(hand.Load)},
       {static_cast<double>(ours.Bytes) / nodes, static_cast<double>(cereal.Bytes) / nodes},
       builtBytes,
       loadedBytes,
       {peak, cerealPeak}});
}

// A figure of the table: "-" for one not measured.
std::string Figure(double Value, int Decimals) {
  if (Value <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", Decimals, Value);
  return text;
}

std::string Ratio(double Ours, double Theirs) {
  return Theirs <= 0 ? "-" : Figure(Ours / Theirs, 2);
}

void PrintStreamTable() {
  if (StreamRows().empty()) return;
  std::printf(
      "\nTree streams, ns per node (medians): ours, cereal, the hand-written bound; bytes per "
      "node of the image and of a node of ours; peak MiB above the source tree\n\n"
      "| tree | save ours / cereal / hand | x cereal | load ours / cereal / hand | x cereal "
      "| image B ours / cereal | node B added / loaded | peak MiB ours / cereal |\n"
      "| --- | --- | --- | --- | --- | --- | --- | --- |\n");
  for (const TStreamRow& row : StreamRows()) {
    std::printf("| %s | %s / %s / %s | %s | %s / %s / %s | %s | %s / %s | %s / %s | %s / %s |\n",
                row.Tree.c_str(), Figure(row.Save[0], 1).c_str(), Figure(row.Save[1], 1).c_str(),
                Figure(row.Save[2], 1).c_str(), Ratio(row.Save[0], row.Save[1]).c_str(),
                Figure(row.Load[0], 1).c_str(), Figure(row.Load[1], 1).c_str(),
                Figure(row.Load[2], 1).c_str(), Ratio(row.Load[0], row.Load[1]).c_str(),
                Figure(row.Image[0], 1).c_str(), Figure(row.Image[1], 1).c_str(),
                Figure(row.NodeAdded, 0).c_str(), Figure(row.NodeLoaded, 0).c_str(),
                Figure(row.PeakMiB[0], 0).c_str(), Figure(row.PeakMiB[1], 0).c_str());
  }
}

#define QUORVEL_STREAM_BENCH(name, shape, n) \
  BENCHMARK_CAPTURE(BM_TreeStream, name, shape, n)->Unit(benchmark::kMillisecond)->Iterations(1)

QUORVEL_STREAM_BENCH(wide_1e6, TShapeKind::Wide, 1'000'000);
QUORVEL_STREAM_BENCH(bushy_1e6, TShapeKind::Bushy, 1'000'000);
QUORVEL_STREAM_BENCH(chain_1e6, TShapeKind::Chain, 1'000'000);
QUORVEL_STREAM_BENCH(wide_1e7, TShapeKind::Wide, 10'000'000);
QUORVEL_STREAM_BENCH(bushy_1e7, TShapeKind::Bushy, 10'000'000);
QUORVEL_STREAM_BENCH(chain_1e7, TShapeKind::Chain, 10'000'000);

}  // namespace

// The program's entry: Google Benchmark's, then the table of the tree streams; run as
// `--peak-of ours|cereal SHAPE NODES`, it measures one peak for `PeakOf` instead.
int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]) == "--peak-of") {
    return PrintPeak(argv[2], std::atoi(argv[3]), std::atoll(argv[4]));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintStreamTable();
  benchmark::Shutdown();
  return 0;
}
