# bash completion for devbench-cli: its commands, switches and the keys of "config get/set".

_devbench_cli() {
  local cur prev
  _init_completion || return

  local commands="login logout whoami check update verify repair offline-download offline-import
    offline-verify status rollback config mirror"
  local keys="install_path force_update sdk_version language_index bBootAutoStart openToolHotKey
    client_id login_url query_developer_info_url check_sdk_update_url
    upload_need_update_file_info_url download_offline_package_url vq_download_url deveoper_name
    developer_id access_token refresh_token access_token_end_time BACKGROUND_CHECK.enabled
    BACKGROUND_CHECK.first_check_seconds BACKGROUND_CHECK.interval_seconds
    BACKGROUND_CHECK.skipped_version DOWNLOAD.connections
    DOWNLOAD.max_kbps DOWNLOAD.mirror_url NETWORK.request_timeout_seconds NETWORK.proxy NETWORK.ca_file
    INSTALL.keep_previous"

  # The words typed so far, without the switches and the values after --sdk-version, --from and
  # --keep, tell which command and which of its arguments this is.
  local command="" argument=0 i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --sdk-version | --from | --keep) ((i++)) ;;
      -*) ;;
      *)
        if [[ -z $command ]]; then
          command=${words[i]}
        else
          ((argument++))
        fi
        ;;
    esac
  done
  # The version after --sdk-version and the number after --keep are free text.
  [[ $prev == --sdk-version || $prev == --keep ]] && return
  # The package a repair takes its files from.
  if [[ $prev == --from ]]; then
    _filedir
    return
  fi

  if [[ $cur == -* ]]; then
    # --version stands alone: it is offered before a command only.
    local switches="--json --help"
    case $command in
      "") switches+=" --version" ;;
      check) switches+=" --sdk-version" ;;
      update) switches+=" --sdk-version --dry-run" ;;
      offline-import | rollback) switches+=" --yes" ;;
      repair) switches+=" --yes --update --from" ;;
      mirror) switches+=" --sdk-version --keep" ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$switches" -- "$cur")
    return
  fi

  case $command in
    "") mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur") ;;
    offline-download | offline-import | offline-verify) ((argument == 0)) && _filedir ;;
    mirror)
      if ((argument == 0)); then
        mapfile -t COMPREPLY < <(compgen -W "sync status verify" -- "$cur")
      elif ((argument == 1)); then
        _filedir -d
      fi
      ;;
    config)
      if ((argument == 0)); then
        mapfile -t COMPREPLY < <(compgen -W "get set" -- "$cur")
      elif ((argument == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$keys" -- "$cur")
      fi
      ;;
  esac
} && complete -F _devbench_cli devbench-cli
