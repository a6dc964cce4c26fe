#!/usr/bin/perl
# Turns a terminal screen captured by `tmux capture-pane -p -e -N` into one
# HTML page in the look of musterly-view --html: the 16 PC colours, the
# terminal's default colours as light grey on black, every character escaped.
#   screen-html.pl DUMP TITLE > PAGE
use strict;
use warnings;

my ($dump, $title) = @ARGV;
open my $in, '<:utf8', $dump or die "cannot read $dump\n";
binmode STDOUT, ':utf8';
# The PC palette in ANSI order (red and blue swapped from the PC's numbering).
my @palette = qw(000000 aa0000 00aa00 aa5500 0000aa aa00aa 00aaaa aaaaaa
                 555555 ff5555 55ff55 ffff55 5555ff ff55ff 55ffff ffffff);
my ($defaultFg, $defaultBg) = (7, 0);
sub escape { join '', map { /[A-Za-z0-9 ]/ ? $_ : sprintf('&#x%X;', ord) } split //, $_[0] }

my @rows;
my ($fg, $bg) = ($defaultFg, $defaultBg);  # tmux carries colours from one line to the next
while (my $line = <$in>) {
  chomp $line;
  my @cells;
  while (length $line) {
    if ($line =~ s/^\e\[([0-9;]*)m//) {
      my @codes = split /;/, ($1 eq '' ? '0' : $1);
      while (@codes) {
        my $c = shift @codes;
        if ($c == 0) { ($fg, $bg) = ($defaultFg, $defaultBg) }
        elsif ($c >= 30 && $c <= 37) { $fg = $c - 30 }
        elsif ($c >= 90 && $c <= 97) { $fg = $c - 90 + 8 }
        elsif ($c == 39) { $fg = $defaultFg }
        elsif ($c >= 40 && $c <= 47) { $bg = $c - 40 }
        elsif ($c >= 100 && $c <= 107) { $bg = $c - 100 + 8 }
        elsif ($c == 49) { $bg = $defaultBg }
        elsif (($c == 38 || $c == 48) && @codes >= 2 && $codes[0] == 5) {
          shift @codes;
          my $n = shift @codes;
          $n = $n < 16 ? $n : $c == 38 ? $defaultFg : $defaultBg;
          if ($c == 38) { $fg = $n } else { $bg = $n }
        }
      }
    } elsif ($line =~ s/^\e[^a-zA-Z]*[a-zA-Z]//) {
    } else {
      push @cells, [substr($line, 0, 1, ''), $fg, $bg];
    }
  }
  push @cells, [' ', $defaultFg, $defaultBg] while @cells < 80;
  push @rows, [@cells[0 .. 79]];
}

print <<"HEAD";
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>@{[escape($title)]}</title>
<style>
html, body { margin: 0; padding: 0; background: #000000; }
pre { margin: 0; padding: 8px; width: 80ch; overflow: hidden; white-space: pre;
  font-family: "DejaVu Sans Mono", "Liberation Mono", Consolas, "Courier New", monospace;
  font-size: 16px; line-height: 1; color: #aaaaaa; background: #000000; }
</style>
</head>
<body>
<pre>
HEAD
for my $row (@rows) {
  my ($text, $runFg, $runBg) = ('', -1, -1);
  my $out = '';
  for my $cell (@$row, [undef, -2, -2]) {
    my ($ch, $f, $b) = @$cell;
    if ($f != $runFg || $b != $runBg) {
      $out .= sprintf('<span style="color:#%s;background:#%s">%s</span>', $palette[$runFg], $palette[$runBg], escape($text))
        if $runFg >= 0 && length $text;
      ($text, $runFg, $runBg) = ('', $f, $b);
    }
    $text .= $ch if defined $ch;
  }
  print "$out\n";
}
print "</pre>\n</body>\n</html>\n";
