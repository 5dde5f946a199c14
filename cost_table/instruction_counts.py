#!/usr/bin/env python3
"""Instruction counts of the DOS build, for deriving the cost table.

DOSBox's normal core charges one cycle per instruction (prefixes included) and one per
repetition of a rep string instruction, so the cycles a routine spends are its instruction
counts along the paths it takes.

  cost_table/instruction_counts.py ELF ROUTINE            the routine in basic blocks: address,
                                                       instruction count, where it jumps
  cost_table/instruction_counts.py ELF ROUTINE FROM-TO... instructions from address FROM to TO
                                                       (both instruction starts, hex), summed

ELF is build/dos/bin/intro.elf or fontdemo.elf (cmake --preset dos && cmake --build --preset
dos). ROUTINE is the demangled name up to its parameter list, without "(anonymous
namespace)::", e.g. RenderBumpFrame or NoiseFill.
"""
import re
import subprocess
import sys

JUMP = re.compile(r"^(j\w+|loop\w*|call\w*|ret\w*|iret\w*)$")


def disassemble(elf, routine):
    text = subprocess.run(["objdump", "-d", "-C", "--no-show-raw-insn", "-M", "i8086", elf],
                          capture_output=True, text=True, check=True).stdout
    # objdump prints "addr <name(args)>:" before each symbol; keep the wanted one.
    instructions, inside = [], False
    for line in text.splitlines():
        header = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if header:
            name = header.group(1)
            inside = name.replace("(anonymous namespace)::", "").split("(")[0] == routine
            continue
        if not inside:
            continue
        m = re.match(r"^\s*([0-9a-f]+):\t(\S+)\s*(.*)$", line)
        if m:
            instructions.append((int(m.group(1), 16), m.group(2), m.group(3)))
    if not instructions:
        sys.exit(f"{routine}: no such routine in {elf}")
    return instructions


def target_of(operands):
    m = re.match(r"^([0-9a-f]+)\b", operands)
    return int(m.group(1), 16) if m else None


def blocks(instructions):
    starts = {instructions[0][0]}
    for i, (address, mnemonic, operands) in enumerate(instructions):
        if JUMP.match(mnemonic) and not mnemonic.startswith("call"):
            target = target_of(operands)
            if target is not None:
                starts.add(target)
            if i + 1 < len(instructions):
                starts.add(instructions[i + 1][0])
    result, current = [], []
    for instruction in instructions:
        if instruction[0] in starts and current:
            result.append(current)
            current = []
        current.append(instruction)
    result.append(current)
    return result


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    elf, routine, ranges = sys.argv[1], sys.argv[2], sys.argv[3:]
    instructions = disassemble(elf, routine)
    if not ranges:
        for block in blocks(instructions):
            last = block[-1]
            exits = f"{last[1]} {last[2]}" if JUMP.match(last[1]) else "falls through"
            print(f"{block[0][0]:6x}-{last[0]:<6x} {len(block):3d} instructions, then {exits}")
        return
    total = 0
    for text in ranges:
        first, last = (int(part, 16) for part in text.split("-"))
        count = sum(1 for address, _, _ in instructions if first <= address <= last)
        print(f"{first:6x}-{last:<6x} {count:3d}")
        total += count
    print(f"total {total}")


if __name__ == "__main__":
    main()
