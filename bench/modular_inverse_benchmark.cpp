// Times one inverse of a 32-bit integer modulo a 32-bit modulus: modularInverse
// against the number-theory libraries that were found when this was built, and
// against the floor under its own cost, its remainder chain alone, all on the
// same coprime pairs. Each is timed twice: on calls that may overlap in the
// processor, and on calls that each wait for the last ("-serial"). Before
// timing, every answer is checked from its pair alone. After the usual
// report comes a table of the medians and of their ratios, all from this run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "modular_inverse.h"
#include "remainder_chain.h"

#ifdef MODINV_WITH_GMP
#include <gmp.h>
#endif
#ifdef MODINV_WITH_FLINT
#include <flint/flint.h>
#include <flint/ulong_extras.h>
#endif
#ifdef MODINV_WITH_NTL
#include <NTL/ZZ.h>
#include <NTL/version.h>
#endif

namespace {

using modinv::modularInverse;
using modinv::Number;

struct Pair {
    Number integer;
    Number modulus;
};

void reportTimePerCall(benchmark::State& state, std::size_t callsPerIteration) {
    const double calls =
        static_cast<double>(state.iterations()) * static_cast<double>(callsPerIteration);
    // Seconds per call, shown with an SI prefix: "63.4n" is 63.4 ns.
    state.counters["per_inverse"] =
        benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

constexpr std::size_t kPairsPerWorkload = 4096;

// Moduli of exactly `bits` bits and integers below them, all coprime, so that
// no call has a message to write.
std::vector<Pair> randomPairs(int bits) {
    std::mt19937_64 random(static_cast<std::uint64_t>(bits));
    const std::int64_t low = std::int64_t{1} << (bits - 1);
    const std::int64_t high = std::min<std::int64_t>((std::int64_t{1} << bits) - 1, INT32_MAX);
    std::uniform_int_distribution<std::int64_t> modulusOf(low, high);
    std::vector<Pair> pairs;
    while (pairs.size() < kPairsPerWorkload) {
        const std::int64_t modulus = modulusOf(random);
        const std::int64_t integer =
            std::uniform_int_distribution<std::int64_t>(1, modulus - 1)(random);
        if (modulus > 2 && std::gcd(integer, modulus) == 1) {
            pairs.push_back({static_cast<Number>(integer), static_cast<Number>(modulus)});
        }
    }
    return pairs;
}

// The longest remainder sequences in 32 bits: every quotient is 1. The eight
// largest pairs of consecutive Fibonacci numbers, over and over.
std::vector<Pair> fibonacciPairs() {
    std::vector<std::int64_t> fibonacci = {1, 2};
    while (fibonacci.back() + fibonacci[fibonacci.size() - 2] <= INT32_MAX) {
        fibonacci.push_back(fibonacci.back() + fibonacci[fibonacci.size() - 2]);
    }
    std::vector<Pair> pairs;
    for (std::size_t i = 0; pairs.size() < kPairsPerWorkload; ++i) {
        const std::size_t larger = fibonacci.size() - 1 - i % 8;
        pairs.push_back(
            {static_cast<Number>(fibonacci[larger - 1]), static_cast<Number>(fibonacci[larger])});
    }
    return pairs;
}

using Inverse = Number (*)(Number, Number);

Number modinvInverse(Number integer, Number modulus) { return modularInverse(integer, modulus); }

// Not an inverse: 1 stands for "coprime", which is all the chain can tell.
Number remainderChain(Number integer, Number modulus) {
    return static_cast<Number>(remainderChainEnd(static_cast<std::uint32_t>(integer),
                                                 static_cast<std::uint32_t>(modulus)));
}

#ifdef MODINV_WITH_GMP
Number gmpInverse(Number integer, Number modulus) {
    // Set up once: allocation is not what is being timed.
    static struct Operands {
        mpz_t integer, modulus, inverse;
        Operands() { mpz_inits(integer, modulus, inverse, nullptr); }
        ~Operands() { mpz_clears(integer, modulus, inverse, nullptr); }
    } operands;
    mpz_set_ui(operands.integer, static_cast<unsigned long>(integer));
    mpz_set_ui(operands.modulus, static_cast<unsigned long>(modulus));
    mpz_invert(operands.inverse, operands.integer, operands.modulus);
    return static_cast<Number>(mpz_get_ui(operands.inverse));
}
#endif

#ifdef MODINV_WITH_FLINT
Number flintInverse(Number integer, Number modulus) {
    return static_cast<Number>(n_invmod(static_cast<ulong>(integer), static_cast<ulong>(modulus)));
}
#endif

#ifdef MODINV_WITH_NTL
Number ntlInverse(Number integer, Number modulus) {
    return static_cast<Number>(NTL::InvMod(long{integer}, long{modulus}));
}
#endif

// Calls run one after another, as a program that wants many inverses makes
// them: the processor may start a call before the last one has finished.
template <Inverse inverse>
void timeCalls(benchmark::State& state, const std::vector<Pair>& pairs) {
    for (auto _ : state) {
        for (const Pair& pair : pairs) {
            benchmark::DoNotOptimize(inverse(pair.integer, pair.modulus));
        }
    }
    reportTimePerCall(state, pairs.size());
}

// Each call waits for the last one's answer, so that no two overlap: this is
// the time that one call takes from start to end, as the program's one call
// does.
template <Inverse inverse>
void timeSerialCalls(benchmark::State& state, const std::vector<Pair>& pairs) {
    // Always 0, but neither the compiler nor the processor can know that.
    Number zero = 0;
    benchmark::DoNotOptimize(zero);
    Number answer = 0;
    for (auto _ : state) {
        for (const Pair& pair : pairs) {
            answer = inverse(pair.integer | (answer & zero), pair.modulus);
        }
    }
    benchmark::DoNotOptimize(answer);
    reportTimePerCall(state, pairs.size());
}

struct Competitor {
    std::string name;
    Inverse inverse;
    void (*time)(benchmark::State&, const std::vector<Pair>&);
    void (*timeSerial)(benchmark::State&, const std::vector<Pair>&);
};

constexpr const char* kModinv = "modinv";
constexpr const char* kChain = "chain";

std::vector<Competitor> competitors() {
    std::vector<Competitor> all = {
        {kModinv, modinvInverse, timeCalls<modinvInverse>, timeSerialCalls<modinvInverse>},
        {kChain, remainderChain, timeCalls<remainderChain>, timeSerialCalls<remainderChain>},
    };
#ifdef MODINV_WITH_GMP
    all.push_back({"gmp", gmpInverse, timeCalls<gmpInverse>, timeSerialCalls<gmpInverse>});
#endif
#ifdef MODINV_WITH_FLINT
    all.push_back({"flint", flintInverse, timeCalls<flintInverse>, timeSerialCalls<flintInverse>});
#endif
#ifdef MODINV_WITH_NTL
    all.push_back({"ntl", ntlInverse, timeCalls<ntlInverse>, timeSerialCalls<ntlInverse>});
#endif
    return all;
}

// Whether the competitor's answer for this pair is right, checked from the
// pair itself rather than against any competitor. Every pair is coprime, so an
// inverse answers 1 .. modulus - 1 whose product with the integer leaves 1, and
// the chain answers 1, the remainder it ends at.
bool isRight(const Competitor& competitor, const Pair& pair, Number answer) {
    if (competitor.name == kChain) {
        return answer == 1;
    }
    const auto modulus = static_cast<std::int64_t>(pair.modulus);
    return answer >= 1 && answer < modulus &&
           static_cast<std::int64_t>(pair.integer) * answer % modulus == 1;
}

bool answersAreRight(const std::string& workload, const std::vector<Pair>& pairs,
                     const Competitor& competitor) {
    for (const Pair& pair : pairs) {
        const Number answer = competitor.inverse(pair.integer, pair.modulus);
        if (!isRight(competitor, pair, answer)) {
            std::cerr << workload << "/" << competitor.name << ": " << answer << " for ("
                      << pair.integer << ", " << pair.modulus << ") is wrong\n";
            return false;
        }
    }
    return true;
}

// The usual console report, and then the median time per call of each
// competitor on each workload, with the ratios that the goals are set in.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool isMedian =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool isSingle = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const auto counter = run.counters.find("per_inverse");
            if ((isMedian || isSingle) && counter != run.counters.end()) {
                const std::string& name = run.run_name.function_name;
                const std::size_t slash = name.find('/');
                seconds_[name.substr(0, slash)][name.substr(slash + 1)] = counter->second.value;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        out << "\nns per call (the median, where repeated), and the ratios modinv / chain and "
               "other / modinv\n\n"
            << "| workload | modinv | chain | modinv/chain |";
        for (const std::string& other : others_) {
            out << " " << other << " | " << other << "/modinv |";
        }
        out << "\n|---|---:|---:|---:|";
        for (std::size_t i = 0; i < others_.size(); ++i) {
            out << "---:|---:|";
        }
        out << "\n";
        for (const std::string& workload : workloads_) {
            const double modinv = secondsOf(workload, kModinv);
            const double chain = secondsOf(workload, kChain);
            out << "| " << workload << " | " << cell(modinv * 1e9) << " | " << cell(chain * 1e9)
                << " | " << cell(modinv / chain, 2) << " |";
            for (const std::string& other : others_) {
                const double seconds = secondsOf(workload, other);
                out << " " << cell(seconds * 1e9) << " | " << cell(seconds / modinv, 2) << " |";
            }
            out << "\n";
        }
    }

    void addWorkload(const std::string& name) { workloads_.push_back(name); }
    void addOther(const std::string& name) { others_.push_back(name); }

  private:
    // NaN where the benchmark was not run (filtered out, or failed).
    double secondsOf(const std::string& workload, const std::string& competitor) const {
        const auto times = seconds_.find(workload);
        if (times == seconds_.end() || times->second.count(competitor) == 0) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        return times->second.at(competitor);
    }

    static std::string cell(double value, int decimals = 1) {
        if (std::isnan(value)) {
            return "-";
        }
        std::ostringstream text;
        text << std::fixed << std::setprecision(decimals) << value;
        return text.str();
    }

    std::vector<std::string> workloads_;
    std::vector<std::string> others_;
    std::map<std::string, std::map<std::string, double>> seconds_;
};

void describeLibraries() {
#ifdef MODINV_WITH_GMP
    benchmark::AddCustomContext("GMP", gmp_version);
#else
    std::cerr << "GMP was not found when this was built: it is not compared.\n";
#endif
#ifdef MODINV_WITH_FLINT
    benchmark::AddCustomContext("FLINT", flint_version);
#else
    std::cerr << "FLINT was not found when this was built: it is not compared.\n";
#endif
#ifdef MODINV_WITH_NTL
    benchmark::AddCustomContext("NTL", NTL_VERSION);
#else
    std::cerr << "NTL was not found when this was built: it is not compared.\n";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::pair<std::string, std::vector<Pair>>> workloads = {
        {"8-bit", randomPairs(8)},   {"16-bit", randomPairs(16)},     {"24-bit", randomPairs(24)},
        {"31-bit", randomPairs(31)}, {"fibonacci", fibonacciPairs()},
    };
    const std::vector<Competitor> all = competitors();
    bool allRight = true;
    for (const auto& [workloadName, pairs] : workloads) {
        for (const Competitor& competitor : all) {
            allRight = answersAreRight(workloadName, pairs, competitor) && allRight;
        }
    }
    if (!allRight) {
        std::cerr << "Some answers are wrong, so nothing is timed.\n";
        return 1;
    }

    RatioReporter reporter;
    for (const Competitor& competitor : all) {
        if (competitor.name != kModinv && competitor.name != kChain) {
            reporter.addOther(competitor.name);
        }
    }
    for (const bool serial : {false, true}) {
        for (const auto& [workloadName, pairs] : workloads) {
            const std::string workload = serial ? workloadName + "-serial" : workloadName;
            reporter.addWorkload(workload);
            for (const Competitor& competitor : all) {
                const std::string name = workload + "/" + competitor.name;
                benchmark::RegisterBenchmark(
                    name.c_str(), serial ? competitor.timeSerial : competitor.time, pairs);
            }
        }
    }
    describeLibraries();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
