"""A result stored in slot 2 survives the end of the program: the next start shows it
beside RM2, and RM2 puts it back into the formula."""

import desktop
from desktop import wait_until


def journey(session):
    program = session.start()
    # A first start creates the memory file empty, every slot "(Vide)" and unrecallable.
    assert program.file("MEMOIRE.TXT") == b"", program.file("MEMOIRE.TXT")
    for slot in range(1, 6):
        recall = program.find("push button", f"RM{slot}")
        assert not program.is_enabled(recall), f"RM{slot} is enabled with an empty slot"
        assert program.slot_text(slot) == "(Vide)", program.slot_text(slot)
        assert not program.is_enabled(program.find("push button", f"M{slot}"))

    program.type_into_field("1,5 + 2")
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 3.5")
    program.press("push button", "M2")
    wait_until(lambda: program.file("MEMOIRE.TXT") == b"\n3.5\n\n\n\n",
               "slot 2 of the memory file to hold 3.5")
    assert program.slot_text(2) == "3.5", program.slot_text(2)
    assert program.quit() == 0

    program = session.start()
    recall = program.find("push button", "RM2")
    assert program.slot_text(2) == "3.5", "slot 2 forgotten at restart"
    assert program.is_enabled(recall), "RM2 is disabled although slot 2 holds 3.5"
    assert not program.is_enabled(program.find("push button", "RM1"))
    program.press("push button", "RM2")
    wait_until(lambda: program.field_text() == "3.5", "RM2 to insert 3.5 into the formula")
    program.press("push button", "Evaluer")
    program.wait_for_result("Résultat : 3.5")
    assert program.quit() == 0


desktop.run(journey)
