// Calls of SUBs and FUNCTIONs: the arguments, the frame, the statement
// loop run for the body, and what the call leaves behind.
#include "host/basic/code/nodes.hpp"
#include "host/basic/code/records.hpp"

namespace qbcall::host::basic {

namespace {
constexpr int max_call_depth = 512;  // bounds the host's own recursion, whatever the stack
// What a call puts on the stack besides the frame of locals: the far return
// address and the saved frame pointer, and an offset for each argument.
constexpr std::uint16_t call_bytes = 6;
}  // namespace

std::uint16_t Runtime::by_reference(LValue& v, FarCopy& copy) {
    if (v.type == Type::string) return v.address(*this);
    const FarAddress at = v.far_address(*this);
    if (at.segment == segment) return at.offset;
    const std::uint16_t bytes = variable_size(v);  // a record's or a number's
    const std::uint16_t near = ds->push(bytes);
    const host::SegmentView far = view_of(at.segment);
    for (std::uint16_t i = 0; i < bytes; ++i)
        vars.set_byte(static_cast<std::uint16_t>(near + i),
                      far.byte(static_cast<std::uint16_t>(at.offset + i)));
    copy = FarCopy{at, near, bytes};
    return near;
}

namespace {

// What a returning procedure's frame leaves behind: its local strings' texts
// and its arrays.
void release_frame(Runtime& rt, Frame& f) {
    for (const std::uint16_t s : f.proc->local_strings)
        rt.ds->release_string(static_cast<std::uint16_t>(f.base + s));
    for (auto& a : f.arrays) free_array(rt, a);
}

}  // namespace

template <class Result>
void ProcCall::invoke(Runtime& rt, Result&& result) const {
    if (rt.depth >= max_call_depth) throw BasicError(Error::out_of_stack_space);
    auto& ds = *rt.ds;
    const std::uint16_t mark = ds.stack_mark();
    Frame f;
    f.proc = proc;
    f.params.resize(args.size());
    f.array_params.resize(args.size());
    std::vector<std::uint16_t> temp_strings;
    std::vector<FarAddress> back;  // where each STRING * n argument lay when the call was made
    std::vector<Runtime::FarCopy> far_copies;
    auto cleanup = [&] {
        for (auto s : temp_strings) ds.release_string(s);
        ds.pop_to(mark);
    };
    try {
        for (std::size_t k = 0; k < args.size(); ++k) {
            const Argument& a = args[k];
            if (a.array) {
                f.array_params[k] = &a.array_ref.get(rt);
            } else if (a.direct != nullptr) {
                Runtime::FarCopy copy;
                f.params[k] = rt.by_reference(*a.direct, copy);
                if (copy.bytes != 0) far_copies.push_back(copy);
            } else {
                const std::uint16_t at = rt.store_temporary(a.temp_type, *a.value);
                if (a.temp_type == Type::string) temp_strings.push_back(at);
                f.params[k] = at;
                if (a.copy_back != nullptr) {
                    if (back.empty()) back.resize(args.size(), FarAddress{0, 0});
                    back[k] = a.copy_back->far_address(rt);
                }
            }
        }
        // The call's return address, frame pointer and argument offsets, then
        // the frame of locals: one push.
        const auto overhead = static_cast<std::uint16_t>(call_bytes + 2 * args.size());
        f.base = static_cast<std::uint16_t>(ds.push(static_cast<std::uint16_t>(overhead + proc->frame_size)) +
                                            overhead);
    } catch (...) {
        cleanup();
        throw;
    }
    if (proc->local_arrays != 0) f.arrays.resize(proc->local_arrays);
    f.gosub_depth = rt.gosubs.size();
    Frame* saved_frame = rt.frame;
    const std::size_t saved_pc = rt.pc;
    rt.frame = &f;
    rt.pc = proc->entry;
    ++rt.depth;
    try {
        rt.execute();
    } catch (...) {
        // The run is over; put the caller's frame back so nothing points at this one.
        rt.frame = saved_frame;
        --rt.depth;
        throw;
    }
    rt.returning = false;
    --rt.depth;
    rt.frame = &f;
    result(f);
    // A STRING * n went as a variable-length copy; what the procedure left
    // in the copy goes back, cut or padded to the variable's length.
    for (std::size_t k = 0; k < back.size(); ++k)
        if (args[k].copy_back != nullptr) copy_back(rt, *args[k].copy_back, back[k], f.params[k]);
    release_frame(rt, f);
    for (const auto& copy : far_copies) rt.copy_back(copy);
    if (rt.gosubs.size() != f.gosub_depth) rt.gosubs.resize(f.gosub_depth);
    rt.frame = saved_frame;
    rt.pc = saved_pc;
    cleanup();
}

std::uint16_t result_address(const Frame& f, const Procedure& p) {
    return p.result_static ? p.result_offset : static_cast<std::uint16_t>(f.base + p.result_offset);
}

void CallProc::exec(Runtime& rt) {
    call.invoke(rt, [](Frame&) {});
}

std::int32_t FunctionCall::whole(Runtime& rt) {
    std::int32_t v = 0;
    call.invoke(rt, [&](Frame& f) { v = rt.load_whole(result_address(f, *call.proc), type); });
    return v;
}

double FunctionCall::real(Runtime& rt) {
    double v = 0;
    call.invoke(rt, [&](Frame& f) { v = rt.load_real(result_address(f, *call.proc), type); });
    return v;
}

std::string FunctionCall::str(Runtime& rt) {
    std::string v;
    call.invoke(rt, [&](Frame& f) { v = rt.load_string(result_address(f, *call.proc)); });
    return v;
}

}  // namespace qbcall::host::basic
