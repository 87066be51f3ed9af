# Sourced by the doc/ scripts that picture the running program: a tmux pane of its
# own at 80 x 25 (server `socket`, working directory `work`, both set by the
# caller, who also removes them), waiting for a text, and the worked example typed.

# Starts `command` in the pane.
start_pane() {
  tmux -L "$socket" -f /dev/null start-server \; set -g status off \; \
    new-session -d -x 80 -y 25 -c "$work" "$1"
}

# Waits until the pane shows the text.
wait_for() {
  for _ in $(seq 200); do
    tmux -L "$socket" capture-pane -p | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "$(basename "$0"): the screen never showed: $1" >&2
  exit 1
}

# The worked example: 2,000 kept, rate 8.0, age 30, until the total shows.
type_worked_example() {
  wait_for 'Assuming That $  2,000'
  tmux -L "$socket" send-keys Enter
  tmux -L "$socket" send-keys -l 8.0
  tmux -L "$socket" send-keys -l 30
  wait_for 'Total Value of IRA at Age 60: $ ****259,288.05'
}
