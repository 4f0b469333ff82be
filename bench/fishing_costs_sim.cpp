// Costs of the fishing cycle's steps on the simulated desktop (natively), capturing the simulated
// pond. The Windows program fishing_costs_win measures the same steps under Wine.
#include <filesystem>

#include "fishing/contract.h"
#include "fishing_costs.h"
#include "pond/pond_sim.h"

int main() {
    sim::Desktop::Get().Reset(1920, 1080);
    const pond::SimPond pond = pond::AddSimPond(pond::Options{}, {100, 50, 1124, 818});
    const auto dir = std::filesystem::temp_directory_path() / "quorvel-fishing-costs";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    fishing_bench::PrintCosts("simulated desktop (native)", pond.handle, 101);
    std::printf("steps (101 runs each):\n");
    fishing_bench::PrintImageSteps(101);
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    return 0;
}
