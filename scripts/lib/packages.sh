# Installing Debian packages for the project's scripts; source it (it sets no shell options and
# runs nothing by itself). As root the missing packages are installed with apt-get; for anyone
# else the exact command is printed and the script stops.

# Whether dpkg has the package $1 installed.
installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Runs the shell command $1 as root; for anyone else prints why it is needed ($2) and the command
# to run, and exits.
as_root_or_explain() {
  local command=$1 why=$2
  if [[ $(id -u) -ne 0 ]]; then
    echo "$why" >&2
    echo "Run as root:" >&2
    echo "  sudo sh -c '$command'" >&2
    exit 1
  fi
  sh -c "$command"
}

# Installs those of the packages $2... that are not installed; $1 names what needs them.
install_missing() {
  local needed_by=$1 missing=() package
  shift
  for package in "$@"; do
    installed "$package" || missing+=("$package")
  done
  if ((${#missing[@]} == 0)); then
    return 0
  fi
  [[ $(id -u) -ne 0 ]] || echo "Installing: ${missing[*]}"
  as_root_or_explain \
    "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" \
    "$needed_by needs these packages: ${missing[*]}"
}
