#!/usr/bin/perl
# Reads a `tmux capture-pane -p -e` dump and prints, for a row and column range,
# the text and the ANSI foreground/background in force at each run of cells:
#   cells.pl DUMP ROW COLUMN LENGTH  ->  lines "TEXT<TAB>FG<TAB>BG"
use strict;
use warnings;
binmode STDOUT, ':utf8';
my ($dump, $row, $col, $len) = @ARGV;
open my $in, '<:utf8', $dump or die "cannot read $dump";
my @lines = <$in>;
# tmux carries the colours in force from one line of the dump to the next.
my ($fg, $bg) = (39, 49);
my @cells;
for my $r (1 .. $row) {
my $line = $lines[$r - 1] // '';
chomp $line;
@cells = ();
while (length $line) {
  if ($line =~ s/^\e\[([0-9;]*)m//) {
    my @p = split /;/, ($1 eq '' ? '0' : $1);
    while (@p) {
      my $c = shift @p;
      if ($c == 0) { ($fg, $bg) = (39, 49) }
      elsif (($c >= 30 && $c <= 37) || ($c >= 90 && $c <= 97) || $c == 39) { $fg = $c }
      elsif (($c >= 40 && $c <= 47) || ($c >= 100 && $c <= 107) || $c == 49) { $bg = $c }
      elsif ($c == 38 || $c == 48) { my $k = shift @p; my $n = shift @p if defined $k && $k == 5;
        if ($c == 38) { $fg = "256:$n" } else { $bg = "256:$n" } }
    }
  } elsif ($line =~ s/^\e[^a-zA-Z]*[a-zA-Z]//) {
  } else {
    my $ch = substr($line, 0, 1, '');
    push @cells, [$ch, $fg, $bg];
  }
}
}
my ($text, $runFg, $runBg) = ('', undef, undef);
for my $i ($col - 1 .. $col + $len - 2) {
  my $cell = $cells[$i] // [' ', 39, 49];
  if (defined $runFg && ($cell->[1] ne $runFg || $cell->[2] ne $runBg)) {
    print "$text\t$runFg\t$runBg\n";
    $text = '';
  }
  ($runFg, $runBg) = ($cell->[1], $cell->[2]);
  $text .= $cell->[0];
}
print "$text\t$runFg\t$runBg\n" if defined $runFg;
