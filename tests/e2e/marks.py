"""The error marks as the accessibility layer reports them: the colours the window draws
them in (a dark red on yellow, readable at 6.87:1)."""

from desktop import atspi

MARK_BACKGROUND = "255,255,0"
MARK_TEXT = "176,0,0"


def marked_positions(program):
    """Field positions shown as marks."""
    field = program.field()
    text_iface = atspi().Text
    marked, offset, length = [], 0, text_iface.get_character_count(field)
    while offset < length:
        attributes, start, end = text_iface.get_attribute_run(field, offset, False)
        if (attributes.get("bg-color") == MARK_BACKGROUND
                and attributes.get("fg-color") == MARK_TEXT):
            marked += range(max(start, offset), end)
        offset = max(end, offset + 1)
    return marked
