echo "coordinator: notify $1 $2" >> notify.log
