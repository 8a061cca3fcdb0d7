"""The figures a test run measures or finds, printed in a section of pytest's summary at its end."""


class Figures:
    def __init__(self, title):
        self.title = title
        self.lines = []

    def report(self, line):
        self.lines.append(line)

    def print_to(self, terminalreporter):
        if self.lines:
            terminalreporter.section(self.title)
            for line in self.lines:
                terminalreporter.write_line(line)
