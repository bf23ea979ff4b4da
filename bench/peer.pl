# The peer a board operator would reach for: one pass over the template, every %NAME% looked up
# in a hash of the board's values (read from VALUES, one "[NAME]value" a line).
BEGIN {
  open(my $v, '<', $ENV{VALUES}) or die "VALUES: $!";
  while (<$v>) { s/\r?\n$//; $h{$1} = $2 if /^\[([^\]]+)\](.*)$/; }
}
s/%([A-Za-z0-9_#]+)%/exists $h{uc $1} ? $h{uc $1} : $&/ge;
